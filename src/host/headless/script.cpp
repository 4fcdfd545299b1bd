#include "host/headless/script.hpp"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "platform/machine_time.hpp"

namespace qolt {

namespace {

// Decimal seconds into nanoseconds, without going through a binary fraction.
bool parse_seconds(const std::string& word, Nanos& out) {
  std::size_t i = 0;
  Nanos whole = 0;
  bool digits = false;
  while (i < word.size() && std::isdigit(static_cast<unsigned char>(word[i]))) {
    whole = whole * 10 + (word[i] - '0');
    if (whole > 9'000'000'000LL) return false;  // beyond 285 years of virtual time (and 64-bit nanoseconds)
    digits = true;
    ++i;
  }
  Nanos frac = 0;
  if (i < word.size() && word[i] == '.') {
    ++i;
    Nanos scale = MachineTime::second / 10;
    bool round_up = false;
    while (i < word.size() && std::isdigit(static_cast<unsigned char>(word[i]))) {
      if (scale > 0) {
        frac += (word[i] - '0') * scale;
        scale /= 10;
      } else if (scale == 0 && !round_up) {
        round_up = word[i] >= '5';
        scale = -1;
      }
      digits = true;
      ++i;
    }
    if (round_up) ++frac;
  }
  if (!digits || i != word.size()) return false;
  out = whole * MachineTime::second + frac;
  return true;
}

// The blanks between words (what a line may hold besides its words).
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r'; }

// Reads the words of one line. A '#' at the start of the line or after a blank starts a
// comment; inside a word it is part of the word. A file name may be written in double quotes
// (then it may hold blanks and '#'), with \" for a quote and \\ for a backslash.
class LineWords {
 public:
  explicit LineWords(std::string_view line) : line_(line) {}

  // False at the end of the line or at a comment.
  bool more() {
    while (i_ < line_.size() && is_blank(line_[i_])) ++i_;
    return i_ < line_.size() && line_[i_] != '#';
  }
  // The next plain word (call after more()).
  std::string word() {
    const std::size_t from = i_;
    while (i_ < line_.size() && !is_blank(line_[i_])) ++i_;
    return std::string(line_.substr(from, i_ - from));
  }
  // The next word as a file name: quoted, or else plain. False with what is wrong.
  bool file_name(std::string& name, std::string& what) {
    if (line_[i_] != '"') {
      name = word();
    } else {
      name.clear();
      for (++i_;; ++i_) {
        if (i_ >= line_.size()) {
          what = "the quoted file name has no closing quote";
          return false;
        }
        const char c = line_[i_];
        if (c == '"') break;
        if (c == '\\') {
          if (i_ + 1 >= line_.size() || (line_[i_ + 1] != '"' && line_[i_ + 1] != '\\')) {
            what = "in a quoted file name a backslash goes only before \\ or \"";
            return false;
          }
          ++i_;
        }
        name += line_[i_];
      }
      ++i_;
      if (i_ < line_.size() && !is_blank(line_[i_])) {
        what = "a blank must follow the closing quote of a file name";
        return false;
      }
      if (name.empty()) {
        what = "the file name is empty";
        return false;
      }
    }
    for (char c : name) {
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
        what = "the file name " + quoted_word(name) + " holds a control character";
        return false;
      }
    }
    if (name.size() > max_file_name_bytes) {
      what = "the file name is longer than " + std::to_string(max_file_name_bytes) + " bytes";
      return false;
    }
    return true;
  }

 private:
  std::string_view line_;
  std::size_t i_ = 0;
};

bool parse_int(const std::string& word, int lo, int hi, int& out) {
  if (word.empty() || word.size() > 6) return false;
  for (char c : word) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  }
  int v = std::stoi(word);
  if (v < lo || v > hi) return false;
  out = v;
  return true;
}

}  // namespace

bool parse_time_of_day(const std::string& text, Nanos& out) {
  if (text.size() < 8 || text.size() == 9 || text.size() > 18) return false;
  auto two = [&](std::size_t at, int& v, int hi) {
    if (!std::isdigit(static_cast<unsigned char>(text[at])) || !std::isdigit(static_cast<unsigned char>(text[at + 1])))
      return false;
    v = (text[at] - '0') * 10 + (text[at + 1] - '0');
    return v <= hi;
  };
  int h = 0, m = 0, s = 0;
  if (!two(0, h, 23) || text[2] != ':' || !two(3, m, 59) || text[5] != ':' || !two(6, s, 59)) return false;
  // A fraction of a second of 1 to 9 decimals: tenths, hundredths... nanoseconds.
  Nanos fraction = 0;
  if (text.size() > 8) {
    if (text[8] != '.') return false;
    Nanos scale = MachineTime::second;
    for (std::size_t i = 9; i < text.size(); ++i) {
      if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
      scale /= 10;
      fraction += (text[i] - '0') * scale;
    }
  }
  out = ((static_cast<Nanos>(h) * 60 + m) * 60 + s) * MachineTime::second + fraction;
  return true;
}

bool parse_script(const std::string& text, std::vector<ScriptEvent>& events, ScriptError& error) {
  int line_no = 0;
  Nanos last = 0;
  bool recording = false;
  const std::size_t first_event = events.size();
  // Kept from line to line, so that reading a line allocates nothing for its words.
  std::vector<std::string> w;
  std::string file;
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t newline = text.find('\n', pos);
    const bool complete = newline != std::string::npos;
    std::string_view raw = std::string_view(text).substr(pos, complete ? newline - pos : std::string_view::npos);
    pos = complete ? newline + 1 : text.size();
    ++line_no;
    // A recording cut off in the middle of its last line: that line may read as something
    // else (a shorter time, a smaller reading), so it is left out whatever it says.
    if (!complete && recording) break;
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    auto fail = [&](const std::string& what) {
      error = ScriptError{line_no, what};
      return false;
    };
    // The time and the command; the rest depends on the command.
    LineWords words(raw);
    w.clear();
    for (int i = 0; i < 2 && words.more(); ++i) w.push_back(words.word());
    if (w.empty()) continue;
    const bool names_a_file = w.size() == 2 && (w[1] == "screenshot" || w[1] == "state" || w[1] == "save" || w[1] == "from");
    if (names_a_file && words.more()) {
      std::string what;
      if (!words.file_name(file, what)) return fail(what);
      w.push_back(file);
    }
    while (words.more()) w.push_back(words.word());
    ScriptEvent ev;
    ev.line = line_no;
    if (!parse_seconds(w[0], ev.at)) return fail(quoted_word(w[0]) + " is not a time in seconds");
    if (ev.at < last) return fail("time " + (w[0].size() <= 32 ? w[0] : w[0].substr(0, 32) + "...") + " goes backwards");
    if (w.size() < 2) return fail("a command must follow the time");
    const std::string& cmd = w[1];
    const std::size_t args = w.size() - 2;
    auto want_args = [&](std::size_t n, const char* usage) {
      if (args != n) {
        error = ScriptError{line_no, std::string("usage: SECONDS ") + usage};
        return false;
      }
      return true;
    };
    if (cmd == "key") {
      if (!want_args(1, "key K")) return false;
      ev.kind = ScriptEvent::Kind::key;
      ev.key = key_string_for(w[2]);
      if (ev.key.empty()) return fail("unknown key " + quoted_word(w[2]));
    } else if (cmd == "joystick") {
      if (!want_args(2, "joystick X Y")) return false;
      ev.kind = ScriptEvent::Kind::joystick;
      if (!parse_int(w[2], 0, 255, ev.x) || !parse_int(w[3], 0, 255, ev.y))
        return fail("joystick readings must be whole numbers 0..255");
    } else if (cmd == "button") {
      if (!want_args(2, "button a|b down|up")) return false;
      ev.kind = ScriptEvent::Kind::button;
      if (w[2] == "a") ev.button = 0;
      else if (w[2] == "b") ev.button = 1;
      else return fail("unknown button " + quoted_word(w[2]) + " (a or b)");
      if (w[3] == "down") ev.down = true;
      else if (w[3] == "up") ev.down = false;
      else return fail("a button goes 'down' or 'up', not " + quoted_word(w[3]));
    } else if (cmd == "screenshot" || cmd == "state" || cmd == "save") {
      if (!want_args(1, (cmd + " FILE").c_str())) return false;
      ev.command = cmd == "screenshot" ? ScriptEvent::Command::screenshot
                   : cmd == "state"    ? ScriptEvent::Command::state
                                       : ScriptEvent::Command::save;
      ev.file = w[2];
    } else if (cmd == "from") {
      if (!want_args(1, "from FILE")) return false;
      const bool after_machine = events.size() == first_event + 1 && events.back().is(ScriptEvent::Command::machine);
      if (ev.at != 0 || !(events.size() == first_event || after_machine))
        return fail("'from' goes only at time 0, first or right after the 'machine' line");
      ev.command = ScriptEvent::Command::from;
      ev.file = w[2];
    } else if (cmd == "end") {
      if (!want_args(0, "end")) return false;
      ev.kind = ScriptEvent::Kind::end;
    } else if (cmd == "machine") {
      if (!want_args(2, "machine HH:MM:SS[.fraction] SPEED")) return false;
      if (events.size() != first_event || ev.at != 0) return fail("'machine' goes only on the first line, at time 0");
      ev.command = ScriptEvent::Command::machine;
      if (!parse_time_of_day(w[2], ev.start_time_of_day))
        return fail(quoted_word(w[2]) + " is not a time of day HH:MM:SS[.fraction] (1 to 9 decimals)");
      if (!parse_speed(w[3], ev.speed))
        return fail("the speed must be a factor from " + speed_range_text() + ", not " + quoted_word(w[3]));
      recording = true;
    } else {
      return fail("unknown command " + quoted_word(cmd));
    }
    last = ev.at;
    events.push_back(std::move(ev));
  }
  return true;
}

std::string format_script_line(const ScriptEvent& ev) {
  switch (ev.command) {
    case ScriptEvent::Command::input:
      return input_line(ev);
    case ScriptEvent::Command::screenshot:
      return seconds_text(ev.at) + " screenshot " + file_word_for(ev.file) + "\n";
    case ScriptEvent::Command::state:
      return seconds_text(ev.at) + " state " + file_word_for(ev.file) + "\n";
    case ScriptEvent::Command::machine:
      return machine_line(ev.start_time_of_day, ev.speed);
    case ScriptEvent::Command::save:
      return seconds_text(ev.at) + " save " + file_word_for(ev.file) + "\n";
    case ScriptEvent::Command::from:
      return from_line(ev.file);
  }
  return {};
}

}  // namespace qolt
