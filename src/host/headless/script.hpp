#pragma once
// The headless runner's script: one timed event per line, "SECONDS COMMAND ARGS...". A session
// recorded in the window (--record) is such a script too, written as it goes.
#include <string>
#include <vector>

#include "platform/costs.hpp"

namespace qolt {

struct ScriptEvent {
  enum class Kind { key, joystick, button, screenshot, state, end, machine };
  Nanos at = 0;       // virtual time since the program started
  Kind kind = Kind::end;
  std::string key;    // key: the key string (one character, or NUL and a scan code)
  int x = 0, y = 0;   // joystick: the axis readings
  int button = 0;     // button: 0 for A, 1 for B
  bool down = false;
  std::string file;   // screenshot, state: where to write
  Nanos start_time_of_day = 0;  // machine: the time of day the machine starts at
  double speed = 1.0;           // machine: the speed factor
  int line = 0;       // where the event stands in the script
};

struct ScriptError {
  int line = 0;
  std::string what;
  std::string message() const { return "script " + std::to_string(line) + ": " + what; }
};

// Reads a whole script. On the first malformed line returns false and fills `error`.
// A script whose first event is `machine` is a recording: its last line, when it does not end
// with a newline, was cut off while it was written and is left out (a hand-written script has
// every line read, so its mistakes are still reported).
bool parse_script(const std::string& text, std::vector<ScriptEvent>& events, ScriptError& error);

// The key string of a script key word: a character ("q"), a name ("space", "f1", "left"...),
// or bytes written "\xHH" (one character, or "\x00" and a scan code); empty if unknown.
std::string key_string_for(const std::string& name);
// The script word for a key string, the inverse of key_string_for: the character itself when it
// is printable and plain, the key's name when it has one, else its bytes as "\xHH".
std::string key_word_for(const std::string& key);

// Parses "HH:MM:SS", "HH:MM:SS.cc" (hundredths) or "HH:MM:SS.nnnnnnnnn" (nanoseconds) into a
// time of day; false if malformed or out of range.
bool parse_time_of_day(const std::string& text, Nanos& out);

// The script line of an event, newline included, that parse_script reads back as the same event
// (to the nanosecond, and the speed to the last bit): times with nine decimals.
std::string format_script_line(const ScriptEvent& event);

}  // namespace qolt
