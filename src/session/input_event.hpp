#pragma once
// One input event of the emulated PC's keyboard or joystick port, in the form every host hands
// it over: a key into the key buffer, new stick readings, a button going down or up, or the end
// of the session (the player closed the window). A recording is a list of them with their
// machine times, and the headless script's input lines are read into them.
#include <string>

#include "platform/costs.hpp"

namespace qolt {

class Pc;

struct InputEvent {
  enum class Kind { key, joystick, button, end };
  Nanos at = 0;      // the machine time it takes effect
  Kind kind = Kind::end;
  std::string key;   // key: the key string (one character, or NUL and a scan code)
  int x = 0, y = 0;  // joystick: the axis readings 0..255
  int button = 0;    // button: 0 for A, 1 for B
  bool down = false;
  bool operator==(const InputEvent&) const = default;

  static InputEvent key_press(std::string key);
  static InputEvent stick(int x, int y);
  static InputEvent button_change(int button, bool down);
  static InputEvent session_end();
};

// Hands one input event to the emulated PC at machine time `now` (an end event does nothing
// here: whoever ends the session throws). Every host and the headless runner go through here,
// so that a replay makes the very calls that the recorded session made.
void deliver_input(Pc& pc, const InputEvent& event, Nanos now);

}  // namespace qolt
