#include "platform/draw.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/errors.hpp"
#include "platform/float_bits.hpp"
#include "platform/flood_fill.hpp"

namespace qolt {

namespace {

constexpr int screen_w = Screen::width;
constexpr int screen_h = Screen::height;

[[noreturn]] void refuse() { throw IllegalFunctionCall{}; }

bool is_letter(int c) { return c >= 'A' && c <= 'Z'; }

std::int16_t wrap16(std::int64_t v) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(v & 0xFFFF)); }

// Reads the script left to right. Blanks and tabs do not exist for the language: they are
// skipped wherever they stand, even between the digits of a number. Letters read as capitals.
class Reader {
 public:
  explicit Reader(std::string_view s) : p_(s.data()), end_(s.data() + s.size()) {}

  // The next meaningful character, upper-cased, or -1 at the end of the script.
  int peek() {
    while (p_ != end_ && (*p_ == ' ' || *p_ == '\t')) ++p_;
    if (p_ == end_) return -1;
    const auto c = static_cast<unsigned char>(*p_);
    return (c >= 'a' && c <= 'z') ? c - ('a' - 'A') : c;
  }
  bool at_end() { return peek() == -1; }
  void advance() { ++p_; }  // only after a peek that returned a character

  // A number: signs ("-" negates, "+" does nothing), then up to five digits, as a 16-bit value.
  // No digits at all reads as 0. A ";" right after the number is swallowed.
  std::int16_t number() {
    bool negative = false;
    for (;;) {
      const int c = peek();
      if (c == '-') {
        negative = !negative;
      } else if (c != '+') {
        break;
      }
      advance();
    }
    std::uint32_t value = 0;
    int digits = 0;
    for (int c = peek(); digits < 5 && c >= '0' && c <= '9'; c = peek()) {
      value = value * 10 + static_cast<std::uint32_t>(c - '0');
      ++digits;
      advance();
    }
    // A five-digit number must end the script.
    if (digits == 5 && !at_end()) refuse();
    if (peek() == ';') advance();
    const std::int16_t v = wrap16(value);
    return negative ? wrap16(-static_cast<std::int32_t>(v)) : v;
  }

  // The optional count after a move letter (and the required one after C, A, S): a number is
  // given unless the script ends or a letter follows.
  bool count_follows() {
    const int c = peek();
    return c != -1 && !is_letter(c);
  }

  // A number that must be there (M, P, TA): the script may not end here.
  std::int16_t due_number() {
    if (at_end()) refuse();
    return number();
  }

  void expect_comma() {
    if (peek() != ',') refuse();
    advance();
  }

 private:
  const char* p_;
  const char* end_;
};

// Notes the pixels a script writes, in order, as runs of one colour (for its replay).
class RunNotes {
 public:
  explicit RunNotes(std::vector<DrawReplay::Run>* runs) : runs_(runs) {}
  void note(int at, int length, std::uint8_t colour) {
    // Past the most a replay keeps, the record is dropped anyway.
    if (runs_ == nullptr || runs_->size() > DrawReplay::most_runs) return;
    if (!runs_->empty()) {
      DrawReplay::Run& last = runs_->back();
      if (last.colour == colour && last.at + last.length == static_cast<std::uint32_t>(at)) {
        last.length += static_cast<std::uint32_t>(length);
        return;
      }
    }
    runs_->push_back({static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(length), colour});
  }

 private:
  std::vector<DrawReplay::Run>* runs_;
};

// Paints the line between two pixels, both ends included, leaving out what falls off the
// screen. Steps to the next row (column) as soon as the exact line is a quarter pixel past the
// current one. Returns how many pixels were written.
std::int64_t line(std::uint8_t* px, int x0, int y0, int x1, int y1, std::uint8_t colour, RunNotes notes) {
  if (y0 == y1) {
    if (y0 < 0 || y0 >= screen_h) return 0;
    const int lo = std::max(std::min(x0, x1), 0);
    const int hi = std::min(std::max(x0, x1), screen_w - 1);
    if (lo > hi) return 0;
    std::memset(px + y0 * screen_w + lo, colour, static_cast<std::size_t>(hi - lo + 1));
    notes.note(y0 * screen_w + lo, hi - lo + 1, colour);
    return hi - lo + 1;
  }
  if (x0 > x1) {
    std::swap(x0, x1);
    std::swap(y0, y1);
  }
  const int dx = x1 - x0;
  const int a = std::abs(y1 - y0);
  const int ystep = y1 > y0 ? 1 : -1;
  std::int64_t written = 0;
  if (dx == 0) {
    if (x0 < 0 || x0 >= screen_w) return 0;
    const int lo = std::max(std::min(y0, y1), 0);
    const int hi = std::min(std::max(y0, y1), screen_h - 1);
    for (int y = lo; y <= hi; ++y) {
      px[y * screen_w + x0] = colour;
      notes.note(y * screen_w + x0, 1, colour);
    }
    return std::max(hi - lo + 1, 0);
  }
  int x = x0;
  int y = y0;
  if (a < dx) {
    int e = 4 * a - dx;
    for (int k = 0; k <= dx; ++k) {
      if (Screen::on_screen(x, y)) {
        px[y * screen_w + x] = colour;
        notes.note(y * screen_w + x, 1, colour);
        ++written;
      }
      if (e < 0) {
        e += 4 * a;
      } else {
        e += 4 * (a - dx);
        y += ystep;
      }
      ++x;
    }
  } else {
    int e = 4 * dx - a;
    for (int k = 0; k <= a; ++k) {
      if (Screen::on_screen(x, y)) {
        px[y * screen_w + x] = colour;
        notes.note(y * screen_w + x, 1, colour);
        ++written;
      }
      if (e < 0) {
        e += 4 * dx;
      } else {
        e += 4 * (dx - a);
        ++x;
      }
      y += ystep;
    }
  }
  return written;
}

// The coefficients of a turn by n degrees (0..360): computed in double precision from the
// angle n times the single-precision degree, each rounded once to single precision. The
// aspect value 213/256 keeps turned pictures in proportion on the screen's tall pixels.
void set_turn(DrawState& st, int degrees) {
  constexpr float degree = static_cast<float>(3.14159265358979323846 / 180.0);
  constexpr long double aspect = 213.0L / 256.0L;
  const double theta = static_cast<double>(degrees) * static_cast<double>(degree);
  const long double sine = std::sin(theta);
  st.turn_c = static_cast<float>(std::cos(theta));
  st.turn_m = static_cast<float>(-sine * aspect);
  st.turn_s = static_cast<float>(sine / aspect);
  st.turned = true;
}

// One component of a turned offset, 256 * (a * p + b * q), in 1/256 pixel, rounded to the
// nearest whole number with an exact half going to the even one. The single-precision
// coefficients are whole multiples of 2^-50 (any turn's are), so the sum is formed exactly in
// 128-bit integers and the rounding can never be misled by a lost low bit.
std::int64_t turned_offset(std::int32_t a, float p, std::int32_t b, float q) {
  __extension__ using Wide = __int128;
  constexpr double unit = 0x1p50;
  const double pf = static_cast<double>(p) * unit;
  const double qf = static_cast<double>(q) * unit;
  const bool fits = std::fabs(pf) < 0x1p62 && std::fabs(qf) < 0x1p62;
  const auto pi = fits ? static_cast<std::int64_t>(pf) : 0;
  const auto qi = fits ? static_cast<std::int64_t>(qf) : 0;
  if (!fits || static_cast<double>(pi) != pf || static_cast<double>(qi) != qf) {
    // Coefficients no turn produces (far below 2^-26 or very large): extended precision.
    const long double v = 256.0L * (static_cast<long double>(a) * p + static_cast<long double>(b) * q);
    return static_cast<std::int64_t>(std::nearbyint(v));
  }
  const Wide t = (Wide{a} * pi + Wide{b} * qi) * 256;
  Wide whole = t >> 50;  // floor
  const Wide rest = t - (whole << 50);
  constexpr Wide half = Wide{1} << 49;
  if (rest > half || (rest == half && (whole & 1) != 0)) ++whole;
  return static_cast<std::int64_t>(whole);
}

// Reads a whole script into its commands, up to the first one that breaks the rules. Reading
// has no effect on the screen or the pen, so a script can be read before any of it is carried
// out: every command still charges its time and takes effect in turn when it runs.
std::vector<DrawCommand> read_commands(std::string_view script) {
  using Kind = DrawCommand::Kind;
  std::vector<DrawCommand> out;
  Reader in(script);
  auto required_count = [&] {
    if (!in.count_follows()) refuse();
    return in.number();
  };
  auto command = [&](int c) -> DrawCommand {
    auto move_count = [&](int ux, int uy) {
      const int n = in.count_follows() ? in.number() : 1;
      return DrawCommand{Kind::move_by, wrap16(ux * n), wrap16(uy * n)};
    };
    switch (c) {
      case 'U': return move_count(0, -1);
      case 'D': return move_count(0, 1);
      case 'L': return move_count(-1, 0);
      case 'R': return move_count(1, 0);
      case 'E': return move_count(1, -1);
      case 'F': return move_count(1, 1);
      case 'G': return move_count(-1, 1);
      case 'H': return move_count(-1, -1);
      case 'M': {
        if (in.at_end()) refuse();
        const int first = in.peek();
        const bool rel = first == '+' || first == '-';
        const std::int16_t x = in.number();
        in.expect_comma();
        const std::int16_t y = in.due_number();
        return DrawCommand{rel ? Kind::move_by : Kind::move_to, x, y};
      }
      case 'B': return DrawCommand{Kind::blind};
      case 'N': return DrawCommand{Kind::stay};
      case 'C': return DrawCommand{Kind::colour, static_cast<std::int16_t>(required_count() & 0xFF)};
      case 'P': {
        const std::int16_t p = in.due_number();
        in.expect_comma();
        const std::int16_t b = in.due_number();
        return DrawCommand{Kind::paint, p, b};
      }
      case 'T': {
        if (in.peek() != 'A') refuse();
        in.advance();
        int n = in.due_number();
        if (n < 0) n += 360;
        if (n < 0 || n > 360) refuse();
        return DrawCommand{Kind::turn, static_cast<std::int16_t>(n)};
      }
      case 'A': {
        const int n = required_count();
        if (n < 0 || n > 3) refuse();
        return DrawCommand{Kind::turn, static_cast<std::int16_t>(90 * n)};
      }
      case 'S': {
        const int n = required_count();
        if (n < 1 || n > 255) refuse();
        return DrawCommand{Kind::scale, static_cast<std::int16_t>(n)};
      }
      default: refuse();
    }
  };
  for (int c = in.peek(); c != -1; c = in.peek()) {
    in.advance();
    try {
      out.push_back(command(c));
    } catch (const IllegalFunctionCall&) {
      out.push_back(DrawCommand{Kind::refused});
      break;
    }
  }
  return out;
}

// A script as read, with what its commands read of the pen before they set it and what they
// change. A script that paints no fills and breaks no rule writes pixels that depend on nothing
// but those parts of the pen: its runs can be replayed.
ReadScript read_script(std::string_view text) {
  using Kind = DrawCommand::Kind;
  ReadScript script;
  script.text.assign(text);
  script.commands = read_commands(text);
  script.replayable = true;
  std::uint8_t set = 0;  // parts the script has set itself by now
  bool blind = false, stay = false;
  auto read = [&](std::uint8_t parts) { script.reads |= parts & ~set; };
  auto write = [&](std::uint8_t parts) {
    set |= parts;
    script.writes |= parts;
  };
  for (const DrawCommand& c : script.commands) {
    switch (c.kind) {
      case Kind::move_by:
      case Kind::move_to:
        if (c.kind == Kind::move_by) read(part_pen | part_scale | part_turn);
        if (!blind) read(part_pen | part_colour);
        if (!stay) write(part_pen);
        blind = stay = false;
        break;
      case Kind::blind: blind = true; break;
      case Kind::stay: stay = true; break;
      case Kind::colour: write(part_colour); break;
      case Kind::turn: write(part_turn); break;
      case Kind::scale: write(part_scale); break;
      case Kind::paint:
      case Kind::refused: script.replayable = false; break;
    }
  }
  return script;
}

// True when the pen agrees with the one a replay started from in every part the script reads.
bool agrees(const DrawState& a, const DrawState& b, std::uint8_t parts) {
  if ((parts & part_pen) && (a.pen_x != b.pen_x || a.pen_y != b.pen_y || a.frac_x != b.frac_x || a.frac_y != b.frac_y))
    return false;
  if ((parts & part_colour) && a.colour != b.colour) return false;
  if ((parts & part_scale) && a.scale != b.scale) return false;
  if ((parts & part_turn) &&
      (a.turned != b.turned ||
       (a.turned && (float_bits(a.turn_c) != float_bits(b.turn_c) ||
                     float_bits(a.turn_m) != float_bits(b.turn_m) ||
                     float_bits(a.turn_s) != float_bits(b.turn_s)))))
    return false;
  return true;
}

// Writes the script's last run again and leaves the pen as that run left it, charging its
// whole time at once. Only when the pen agrees and no sync can fall within that time (then no
// one can tell it from running the commands one by one); false when it cannot.
bool replay(Screen& screen, const ReadScript& script) {
  const DrawReplay& r = script.replay;
  DrawState& st = screen.draw_state();
  if (!r.known || !agrees(st, r.start, script.reads)) return false;
  MachineTime& time = screen.time();
  const Nanos cost = time.costs().draw_command * static_cast<Nanos>(script.commands.size()) + time.costs().pixel * r.written;
  if (!time.quiet_for(cost)) return false;
  std::uint8_t* px = screen.pixel_data();
  for (const DrawReplay::Run& run : r.runs) std::memset(px + run.at, run.colour, run.length);
  if (script.writes & part_pen) {
    st.pen_x = r.end.pen_x;
    st.pen_y = r.end.pen_y;
    st.frac_x = r.end.frac_x;
    st.frac_y = r.end.frac_y;
  }
  if (script.writes & part_colour) st.colour = r.end.colour;
  if (script.writes & part_scale) st.scale = r.end.scale;
  if (script.writes & part_turn) {
    st.turned = r.end.turned;
    st.turn_c = r.end.turn_c;
    st.turn_m = r.end.turn_m;
    st.turn_s = r.end.turn_s;
  }
  st.blind = r.end.blind;
  st.stay = r.end.stay;
  if (r.written > 0) screen.touch_spans(r.spans);
  time.charge(cost);
  return true;
}

// Carries out a script's commands on the screen, each charging the command's time and then the
// pixels it paints.
class Interpreter {
 public:
  // `runs`: where to note the pixels written, or nullptr.
  explicit Interpreter(Screen& screen, std::vector<DrawReplay::Run>* runs = nullptr)
      : screen_(screen), st_(screen.draw_state()), time_(screen.time()), runs_(runs) {}


  void run(const std::vector<DrawCommand>& commands) {
    using Kind = DrawCommand::Kind;
    st_.blind = false;
    st_.stay = false;
    const Nanos command_cost = time_.costs().draw_command;
    for (const DrawCommand& c : commands) {
      time_.charge(command_cost);
      switch (c.kind) {
        case Kind::move_by: relative(c.a, c.b); break;
        case Kind::move_to: go_to(c.a, c.b, 128, 128); break;
        case Kind::blind: st_.blind = true; break;
        case Kind::stay: st_.stay = true; break;
        case Kind::colour: st_.colour = static_cast<std::uint8_t>(c.a); break;
        case Kind::paint:
          charge_pixels(flood_fill(Surface{screen_.pixel_data(), screen_w, screen_h}, st_.pen_x, st_.pen_y,
                                   static_cast<std::uint8_t>(c.a & 0xFF), static_cast<std::uint8_t>(c.b & 0xFF)),
                        0, screen_h, 0, screen_w);
          break;
        case Kind::turn: set_turn(st_, c.a); break;
        case Kind::scale: st_.scale = c.a; break;
        case Kind::refused: refuse();
      }
    }
  }

 private:
  void relative(std::int32_t dx, std::int32_t dy) {
    if (st_.scale != 0) {
      dx = dx * st_.scale / 4;  // C++ division truncates toward zero
      dy = dy * st_.scale / 4;
    }
    if (!st_.turned) {
      go_to(wrap16(st_.pen_x + dx), wrap16(st_.pen_y + dy), st_.frac_x, st_.frac_y);
      return;
    }
    const std::int64_t ox = turned_offset(dx, st_.turn_c, dy, st_.turn_s);
    const std::int64_t oy = turned_offset(dy, st_.turn_c, dx, st_.turn_m);
    const std::int64_t ex = std::int64_t{st_.pen_x} * 256 + st_.frac_x + ox;
    const std::int64_t ey = std::int64_t{st_.pen_y} * 256 + st_.frac_y + oy;
    // Floor division by 256 and the remainder 0..255 (arithmetic shift floors).
    go_to(wrap16(ex >> 8), wrap16(ey >> 8), static_cast<std::uint8_t>(ex & 0xFF), static_cast<std::uint8_t>(ey & 0xFF));
  }

  void go_to(std::int16_t x, std::int16_t y, std::uint8_t fx, std::uint8_t fy) {
    if (!st_.blind) {
      const std::int64_t n = line(screen_.pixel_data(), st_.pen_x, st_.pen_y, x, y, st_.colour, RunNotes(runs_));
      charge_pixels(n, std::min<int>(st_.pen_y, y), std::max<int>(st_.pen_y, y) + 1, std::min<int>(st_.pen_x, x),
                    std::max<int>(st_.pen_x, x) + 1);
    }
    if (!st_.stay) {
      st_.pen_x = x;
      st_.pen_y = y;
      st_.frac_x = fx;
      st_.frac_y = fy;
    }
    st_.blind = false;
    st_.stay = false;
  }

  // The screen is told what was drawn (rows first..last-1, columns from..to-1) before the time
  // is charged: a presenter looking at it while that time passes sees the pixels.
  void charge_pixels(std::int64_t n, int first, int last, int from, int to) {
    if (n == 0) return;
    written_ += n;
    screen_.touch_area(first, last, from, to);
    time_.charge(time_.costs().pixel * n);
  }

  Screen& screen_;
  DrawState& st_;
  MachineTime& time_;
  std::vector<DrawReplay::Run>* runs_;
  std::int64_t written_ = 0;

 public:
  std::int64_t written() const { return written_; }
};

}  // namespace

void draw(Screen& screen, std::string_view script) {
  // The language draws on the 256-colour screen only.
  if (screen.mode() != ScreenMode::graphics256) refuse();
  ReadScripts& known = screen.read_scripts();
  ReadScript* read = known.find(script);
  if (read == nullptr) {
    ReadScript fresh = read_script(script);
    if (!ReadScripts::keeps(fresh)) {
      Interpreter(screen).run(fresh.commands);
      return;
    }
    read = known.keep(std::move(fresh));
  }
  if (!read->replayable) {
    Interpreter(screen).run(read->commands);
    return;
  }
  if (replay(screen, *read)) {
    ++known.replays;
    return;
  }
  // Run command by command, noting what is written: a run that reaches the end is the replay
  // for the next time.
  DrawReplay& record = read->replay;
  record.known = false;
  record.runs.clear();
  record.start = screen.draw_state();
  std::int64_t written = 0;
  {
    Interpreter interpreter(screen, &record.runs);
    interpreter.run(read->commands);
    written = interpreter.written();
  }
  if (record.runs.size() > DrawReplay::most_runs) {
    record.runs.clear();
    record.runs.shrink_to_fit();
    return;
  }
  record.end = screen.draw_state();
  record.written = written;
  // The columns each row's runs cover, for the presenters. Runs that meet are one run, which
  // may go on past a row's end into the next.
  DrawnArea area;
  area.clear();
  for (const DrawReplay::Run& run : record.runs) {
    for (std::uint32_t at = run.at, end = run.at + run.length; at < end;) {
      const auto y = static_cast<int>(at / screen_w), x = static_cast<int>(at % screen_w);
      const int n = std::min(static_cast<int>(end - at), screen_w - x);
      area.add(y, y + 1, x, x + n);
      at += static_cast<std::uint32_t>(n);
    }
  }
  record.spans.clear();
  for (int y = 0; y < DrawnArea::rows; ++y) {
    if (area.rows_drawn().has(y))
      record.spans.push_back({static_cast<std::uint16_t>(y), static_cast<std::uint16_t>(area.from(y)),
                              static_cast<std::uint16_t>(area.to(y))});
  }
  record.known = true;
}

}  // namespace qolt
