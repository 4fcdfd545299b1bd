#pragma once
// The headless runner's script: one timed event per line, "SECONDS COMMAND ARGS...". A session
// recorded in the window (--record) is such a script too, written as it goes.
#include <string>
#include <vector>

#include "session/input_event.hpp"
#include "host/script_words.hpp"

namespace qolt {

// One line of a script: an input event (key, joystick, button, end), or one of the runner's own
// commands at that moment.
struct ScriptEvent : InputEvent {
  // save: a save state of this moment; from: the run starts from a save state (a recording
  // made after a load says so on its second line).
  enum class Command { input, screenshot, state, machine, save, from };
  Command command = Command::input;
  std::string file;             // screenshot, state, save: where to write; from: what to read
  Nanos start_time_of_day = 0;  // machine: the time of day the machine starts at
  double speed = 1.0;           // machine: the speed factor
  int line = 0;                 // where the event stands in the script

  ScriptEvent() = default;
  explicit ScriptEvent(InputEvent input) : InputEvent(std::move(input)) {}
  bool is(Command c) const { return command == c; }
  bool is_input(Kind k) const { return command == Command::input && kind == k; }
};

struct ScriptError {
  int line = 0;
  std::string what;
  std::string message() const { return "script " + std::to_string(line) + ": " + what; }
};

// The longest file name a `screenshot`, `state`, `save` or `from` line may give.
constexpr std::size_t max_file_name_bytes = 4096;
// The largest script the runner reads (a recording of five minutes' play is about 50 KB).
constexpr std::size_t max_script_bytes = 64u << 20;

// Reads the script file at `path` whole: a regular file (or a link to one) of at most
// max_script_bytes, checked before it is read. False with a message naming the file.
bool read_script_file(const std::string& path, std::string& text, std::string* error);

// Reads a whole script. On the first malformed line returns false and fills `error`.
// A script whose first event is `machine` is a recording: its last line, when it does not end
// with a newline, was cut off while it was written and is left out (a hand-written script has
// every line read, so its mistakes are still reported).
bool parse_script(const std::string& text, std::vector<ScriptEvent>& events, ScriptError& error);

// Parses "HH:MM:SS" or "HH:MM:SS.f" with a fraction of 1 to 9 decimals (".5" tenths, ".25"
// hundredths, ".000000001" nanoseconds) into a time of day; false if malformed or out of range.
bool parse_time_of_day(const std::string& text, Nanos& out);

// The script line of an event, newline included, that parse_script reads back as the same event
// (to the nanosecond, and the speed to the last bit): times with nine decimals.
std::string format_script_line(const ScriptEvent& event);

}  // namespace qolt
