#include "host/headless/script.hpp"

#include <cctype>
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
    if (whole > 10'000'000'000LL) return false;  // beyond three centuries of virtual time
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
  return {};
}

bool parse_time_of_day(const std::string& text, Nanos& out) {
  int h = 0, m = 0, s = 0, cs = 0;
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
  std::istringstream in(text);
  std::string raw;
  int line_no = 0;
  Nanos last = 0;
  while (std::getline(in, raw)) {
    ++line_no;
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
    } else {
      return fail("unknown command '" + cmd + "'");
    }
    last = ev.at;
    events.push_back(std::move(ev));
  }
  return true;
}

}  // namespace qolt
