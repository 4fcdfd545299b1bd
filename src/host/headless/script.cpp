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

}  // namespace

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
      ev.command = cmd == "screenshot" ? ScriptEvent::Command::screenshot : ScriptEvent::Command::state;
      ev.file = w[2];
    } else if (cmd == "end") {
      if (!want_args(0, "end")) return false;
      ev.kind = ScriptEvent::Kind::end;
    } else if (cmd == "machine") {
      if (!want_args(2, "machine HH:MM:SS[.nnnnnnnnn] SPEED")) return false;
      if (events.size() != first_event || ev.at != 0) return fail("'machine' goes only on the first line, at time 0");
      ev.command = ScriptEvent::Command::machine;
      if (!parse_time_of_day(w[2], ev.start_time_of_day))
        return fail("'" + w[2] + "' is not a time of day HH:MM:SS[.cc] or HH:MM:SS.nnnnnnnnn");
      if (!parse_speed(w[3], ev.speed)) return fail("the speed must be a factor from " + speed_range_text() + ", not '" + w[3] + "'");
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
  switch (ev.command) {
    case ScriptEvent::Command::input:
      return input_line(ev);
    case ScriptEvent::Command::screenshot:
      return seconds_text(ev.at) + " screenshot " + ev.file + "\n";
    case ScriptEvent::Command::state:
      return seconds_text(ev.at) + " state " + ev.file + "\n";
    case ScriptEvent::Command::machine:
      return machine_line(ev.start_time_of_day, ev.speed);
  }
  return {};
}

}  // namespace qolt
