#include "platform/draw.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/errors.hpp"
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

// Paints the line between two pixels, both ends included, leaving out what falls off the
// screen. Steps to the next row (column) as soon as the exact line is a quarter pixel past the
// current one. Returns how many pixels were written.
std::int64_t line(std::uint8_t* px, int x0, int y0, int x1, int y1, std::uint8_t colour) {
  if (y0 == y1) {
    if (y0 < 0 || y0 >= screen_h) return 0;
    const int lo = std::max(std::min(x0, x1), 0);
    const int hi = std::min(std::max(x0, x1), screen_w - 1);
    if (lo > hi) return 0;
    std::memset(px + y0 * screen_w + lo, colour, static_cast<std::size_t>(hi - lo + 1));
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
    for (int y = lo; y <= hi; ++y) px[y * screen_w + x0] = colour;
    return std::max(hi - lo + 1, 0);
  }
  int x = x0;
  int y = y0;
  if (a < dx) {
    int e = 4 * a - dx;
    for (int k = 0; k <= dx; ++k) {
      if (Screen::on_screen(x, y)) {
        px[y * screen_w + x] = colour;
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

class Interpreter {
 public:
  Interpreter(Screen& screen, std::string_view script)
      : screen_(screen), st_(screen.draw_state()), time_(screen.time()), in_(script) {}

  ~Interpreter() {
    if (written_ > 0) screen_.touch();
  }

  void run() {
    st_.blind = false;
    st_.stay = false;
    const Nanos command_cost = time_.costs().draw_command;
    for (int c = in_.peek(); c != -1; c = in_.peek()) {
      in_.advance();
      time_.charge(command_cost);
      switch (c) {
        case 'U': relative_count(0, -1); break;
        case 'D': relative_count(0, 1); break;
        case 'L': relative_count(-1, 0); break;
        case 'R': relative_count(1, 0); break;
        case 'E': relative_count(1, -1); break;
        case 'F': relative_count(1, 1); break;
        case 'G': relative_count(-1, 1); break;
        case 'H': relative_count(-1, -1); break;
        case 'M': move(); break;
        case 'B': st_.blind = true; break;
        case 'N': st_.stay = true; break;
        case 'C': st_.colour = static_cast<std::uint8_t>(required_count() & 0xFF); break;
        case 'P': paint(); break;
        case 'T': turn(); break;
        case 'A': {
          const int n = required_count();
          if (n < 0 || n > 3) refuse();
          set_turn(st_, 90 * n);
          break;
        }
        case 'S': {
          const int n = required_count();
          if (n < 1 || n > 255) refuse();
          st_.scale = n;
          break;
        }
        default: refuse();
      }
    }
  }

 private:
  int required_count() {
    if (!in_.count_follows()) refuse();
    return in_.number();
  }

  void relative_count(int ux, int uy) {
    const int n = in_.count_follows() ? in_.number() : 1;
    relative(wrap16(ux * n), wrap16(uy * n));
  }

  void move() {
    if (in_.at_end()) refuse();
    const int first = in_.peek();
    const bool rel = first == '+' || first == '-';
    const std::int16_t x = in_.number();
    in_.expect_comma();
    const std::int16_t y = in_.due_number();
    if (rel) {
      relative(x, y);
    } else {
      go_to(x, y, 128, 128);
    }
  }

  void paint() {
    const std::int16_t p = in_.due_number();
    in_.expect_comma();
    const std::int16_t b = in_.due_number();
    const std::int64_t n = flood_fill(Surface{screen_.pixel_data(), screen_w, screen_h}, st_.pen_x, st_.pen_y,
                                      static_cast<std::uint8_t>(p & 0xFF), static_cast<std::uint8_t>(b & 0xFF));
    charge_pixels(n);
  }

  void turn() {
    if (in_.peek() != 'A') refuse();
    in_.advance();
    int n = in_.due_number();
    if (n < 0) n += 360;
    if (n < 0 || n > 360) refuse();
    set_turn(st_, n);
  }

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
    if (!st_.blind) charge_pixels(line(screen_.pixel_data(), st_.pen_x, st_.pen_y, x, y, st_.colour));
    if (!st_.stay) {
      st_.pen_x = x;
      st_.pen_y = y;
      st_.frac_x = fx;
      st_.frac_y = fy;
    }
    st_.blind = false;
    st_.stay = false;
  }

  void charge_pixels(std::int64_t n) {
    if (n == 0) return;
    written_ += n;
    time_.charge(time_.costs().pixel * n);
  }

  Screen& screen_;
  DrawState& st_;
  MachineTime& time_;
  Reader in_;
  std::int64_t written_ = 0;
};

}  // namespace

void draw(Screen& screen, std::string_view script) {
  // The language draws on the 256-colour screen only.
  if (screen.mode() != ScreenMode::graphics256) refuse();
  Interpreter interpreter(screen, script);
  interpreter.run();
}

}  // namespace qolt
