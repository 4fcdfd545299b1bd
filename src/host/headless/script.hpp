#pragma once
// The headless runner's script: one timed event per line, "SECONDS COMMAND ARGS...".
#include <string>
#include <vector>

#include "platform/costs.hpp"

namespace qolt {

struct ScriptEvent {
  enum class Kind { key, joystick, button, screenshot, state, end };
  Nanos at = 0;       // virtual time since the program started
  Kind kind = Kind::end;
  std::string key;    // key: the key string (one character, or NUL and a scan code)
  int x = 0, y = 0;   // joystick: the axis readings
  int button = 0;     // button: 0 for A, 1 for B
  bool down = false;
  std::string file;   // screenshot, state: where to write
  int line = 0;       // where the event stands in the script
};

struct ScriptError {
  int line = 0;
  std::string what;
  std::string message() const { return "script " + std::to_string(line) + ": " + what; }
};

// Reads a whole script. On the first malformed line returns false and fills `error`.
bool parse_script(const std::string& text, std::vector<ScriptEvent>& events, ScriptError& error);

// The key string of a script key name ("q", "space", "f1", "left"...); empty if unknown.
std::string key_string_for(const std::string& name);

// Parses "HH:MM:SS[.cc]" into a time of day; false if malformed or out of range.
bool parse_time_of_day(const std::string& text, Nanos& out);

}  // namespace qolt
