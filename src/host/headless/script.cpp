#include "host/headless/script.hpp"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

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

std::string scan(int code) { return std::string(1, '\0') + static_cast<char>(code); }

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "\xHH" groups into their bytes; empty unless the word is nothing but such groups.
std::string hex_bytes(const std::string& word) {
  if (word.empty() || word.size() % 4 != 0) return {};
  std::string bytes;
  for (std::size_t i = 0; i < word.size(); i += 4) {
    const int hi = hex_digit(word[i + 2]), lo = hex_digit(word[i + 3]);
    if (word[i] != '\\' || word[i + 1] != 'x' || hi < 0 || lo < 0) return {};
    bytes.push_back(static_cast<char>(hi * 16 + lo));
  }
  return bytes;
}

// The speed factor of a machine line: the range --speed takes.
bool parse_speed(const std::string& word, double& out) {
  char* end = nullptr;
  const double v = std::strtod(word.c_str(), &end);
  if (word.empty() || !end || *end != '\0' || !std::isfinite(v) || v < 0.01 || v > 1000) return false;
  out = v;
  return true;
}

std::string format_seconds(Nanos t) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%lld.%09lld", static_cast<long long>(t / MachineTime::second),
                static_cast<long long>(t % MachineTime::second));
  return buf;
}

std::string format_time_of_day(Nanos t) {
  const Nanos s = t / MachineTime::second;
  char buf[40];
  std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld.%09lld", static_cast<long long>(s / 3600),
                static_cast<long long>(s / 60 % 60), static_cast<long long>(s % 60),
                static_cast<long long>(t % MachineTime::second));
  return buf;
}

}  // namespace

std::string key_string_for(const std::string& name) {
  if (name.size() == 1 && name[0] > ' ' && name[0] < 0x7f) return name;
  if (name == "space") return " ";
  if (name == "enter") return "\r";
  if (name == "escape") return "\x1b";
  if (name == "backspace") return "\b";
  if (name == "tab") return "\t";
  if (name == "up") return scan(0x48);
  if (name == "down") return scan(0x50);
  if (name == "left") return scan(0x4B);
  if (name == "right") return scan(0x4D);
  if (name.size() >= 2 && name[0] == 'f') {
    int n = 0;
    if (parse_int(name.substr(1), 1, 10, n) && name.substr(1) == std::to_string(n)) return scan(0x3B + n - 1);
  }
  // Any key the PC's keyboard gives: one character, or NUL and a scan code.
  if (std::string bytes = hex_bytes(name); bytes.size() == 1 || (bytes.size() == 2 && bytes[0] == '\0')) return bytes;
  return {};
}

std::string key_word_for(const std::string& key) {
  if (key.size() == 1) {
    const char c = key[0];
    // '#' would start a comment.
    if (c > ' ' && c < 0x7f && c != '#') return key;
    if (c == ' ') return "space";
    if (c == '\r') return "enter";
    if (c == '\x1b') return "escape";
    if (c == '\b') return "backspace";
    if (c == '\t') return "tab";
  } else if (key.size() == 2 && key[0] == '\0') {
    const auto code = static_cast<unsigned char>(key[1]);
    if (code == 0x48) return "up";
    if (code == 0x50) return "down";
    if (code == 0x4B) return "left";
    if (code == 0x4D) return "right";
    if (code >= 0x3B && code <= 0x44) return "f" + std::to_string(code - 0x3B + 1);
  }
  std::string word;
  for (char c : key) {
    char group[8];
    std::snprintf(group, sizeof group, "\\x%02x", static_cast<unsigned>(static_cast<unsigned char>(c)));
    word += group;
  }
  return word;
}

bool parse_time_of_day(const std::string& text, Nanos& out) {
  int h = 0, m = 0, s = 0, cs = 0;
  if (text.size() == 18) {
    // To the nanosecond, as a recording keeps the start.
    Nanos day_part = 0;
    if (!parse_time_of_day(text.substr(0, 8), day_part) || text[8] != '.') return false;
    Nanos ns = 0;
    for (std::size_t i = 9; i < 18; ++i) {
      if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
      ns = ns * 10 + (text[i] - '0');
    }
    out = day_part + ns;
    return true;
  }
  if (text.size() != 8 && text.size() != 11) return false;
  auto two = [&](std::size_t at, int& v, int hi) {
    if (!std::isdigit(static_cast<unsigned char>(text[at])) || !std::isdigit(static_cast<unsigned char>(text[at + 1])))
      return false;
    v = (text[at] - '0') * 10 + (text[at + 1] - '0');
    return v <= hi;
  };
  if (!two(0, h, 23) || text[2] != ':' || !two(3, m, 59) || text[5] != ':' || !two(6, s, 59)) return false;
  if (text.size() == 11 && (text[8] != '.' || !two(9, cs, 99))) return false;
  out = ((static_cast<Nanos>(h) * 60 + m) * 60 + s) * MachineTime::second + static_cast<Nanos>(cs) * 10'000'000;
  return true;
}

bool parse_script(const std::string& text, std::vector<ScriptEvent>& events, ScriptError& error) {
  int line_no = 0;
  Nanos last = 0;
  bool recording = false;
  const std::size_t first_event = events.size();
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t newline = text.find('\n', pos);
    const bool complete = newline != std::string::npos;
    std::string raw = text.substr(pos, complete ? newline - pos : std::string::npos);
    pos = complete ? newline + 1 : text.size();
    ++line_no;
    // A recording cut off in the middle of its last line: that line may read as something
    // else (a shorter time, a smaller reading), so it is left out whatever it says.
    if (!complete && recording) break;
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    if (auto hash = raw.find('#'); hash != std::string::npos) raw.erase(hash);
    std::istringstream words(raw);
    std::vector<std::string> w;
    for (std::string word; words >> word;) w.push_back(word);
    if (w.empty()) continue;
    auto fail = [&](const std::string& what) {
      error = ScriptError{line_no, what};
      return false;
    };
    ScriptEvent ev;
    ev.line = line_no;
    if (!parse_seconds(w[0], ev.at)) return fail("'" + w[0] + "' is not a time in seconds");
    if (ev.at < last) return fail("time " + w[0] + " goes backwards");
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
      if (ev.key.empty()) return fail("unknown key '" + w[2] + "'");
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
      else return fail("unknown button '" + w[2] + "' (a or b)");
      if (w[3] == "down") ev.down = true;
      else if (w[3] == "up") ev.down = false;
      else return fail("a button goes 'down' or 'up', not '" + w[3] + "'");
    } else if (cmd == "screenshot" || cmd == "state") {
      if (!want_args(1, (cmd + " FILE").c_str())) return false;
      ev.kind = cmd == "screenshot" ? ScriptEvent::Kind::screenshot : ScriptEvent::Kind::state;
      ev.file = w[2];
    } else if (cmd == "end") {
      if (!want_args(0, "end")) return false;
      ev.kind = ScriptEvent::Kind::end;
    } else if (cmd == "machine") {
      if (!want_args(2, "machine HH:MM:SS[.nnnnnnnnn] SPEED")) return false;
      if (events.size() != first_event || ev.at != 0) return fail("'machine' goes only on the first line, at time 0");
      ev.kind = ScriptEvent::Kind::machine;
      if (!parse_time_of_day(w[2], ev.start_time_of_day))
        return fail("'" + w[2] + "' is not a time of day HH:MM:SS[.cc] or HH:MM:SS.nnnnnnnnn");
      if (!parse_speed(w[3], ev.speed)) return fail("the speed must be a factor from 0.01 to 1000, not '" + w[3] + "'");
      recording = true;
    } else {
      return fail("unknown command '" + cmd + "'");
    }
    last = ev.at;
    events.push_back(std::move(ev));
  }
  return true;
}

std::string format_script_line(const ScriptEvent& ev) {
  std::string line = format_seconds(ev.at);
  switch (ev.kind) {
    case ScriptEvent::Kind::key:
      line += " key " + key_word_for(ev.key);
      break;
    case ScriptEvent::Kind::joystick:
      line += " joystick " + std::to_string(ev.x) + " " + std::to_string(ev.y);
      break;
    case ScriptEvent::Kind::button:
      line += std::string(" button ") + (ev.button == 0 ? "a" : "b") + (ev.down ? " down" : " up");
      break;
    case ScriptEvent::Kind::screenshot:
      line += " screenshot " + ev.file;
      break;
    case ScriptEvent::Kind::state:
      line += " state " + ev.file;
      break;
    case ScriptEvent::Kind::end:
      line += " end";
      break;
    case ScriptEvent::Kind::machine: {
      char speed[40];
      std::snprintf(speed, sizeof speed, "%.17g", ev.speed);
      line += " machine " + format_time_of_day(ev.start_time_of_day) + " " + speed;
      break;
    }
  }
  return line + "\n";
}

}  // namespace qolt
