#pragma once
// The page's options, read from its address: ?speed=2&mute&nojoystick&noaspect&record. Plain logic.
#include <string>
#include <string_view>
#include <vector>

namespace qolt {

struct PageOptions {
  double speed = 1.0;     // the emulated PC runs this many times as fast
  bool mute = false;      // no sound (the timing stays the same)
  bool joystick = true;   // false: no joystick at all (neither gamepad nor keyboard stick)
  bool aspect = true;     // stretch to 4:3 as the monitors of the day showed 320x200
  bool record = false;    // keep the session's input as a script, offered as a download
  // One line for each option that was not understood (it keeps its default).
  std::vector<std::string> warnings;
};

// Reads the query part of the page's address ("?speed=2&mute", with or without the "?").
PageOptions parse_page_options(std::string_view query);

}  // namespace qolt
