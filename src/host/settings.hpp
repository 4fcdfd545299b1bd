#pragma once
// The player's settings for the window: a file of `name = value` lines (# starts a comment),
// by default $XDG_CONFIG_HOME/qolt/qolt.conf. Options on the command line override it. A bad
// line is named with its line number and the value keeps its default: a settings file never
// stops the game from starting.
#include <string>
#include <string_view>
#include <vector>

#include "host/key_bindings.hpp"

namespace qolt {

// The speaker's level, 0 (silent) to 100; the default is a comfortable one.
constexpr int max_volume = 100;
constexpr int default_volume = 70;
constexpr int volume_step = 10;

struct Settings {
  int scale = 3;           // integer scale of the 320x200 picture, 1..16
  bool aspect = true;      // stretch to 4:3 as the monitors of the day showed 320x200
  bool fullscreen = false;
  int volume = default_volume;
  bool joystick = true;    // false: no joystick at all (neither gamepad nor keyboard stick)
  HostKeys keys;
};

// Reads the settings in `text` over those in `settings`. Each bad line adds a warning
// "NAME LINE: what is wrong" to `warnings`, NAME being `file_name`.
void read_settings(std::string_view text, const std::string& file_name, Settings& settings,
                   std::vector<std::string>& warnings);

// Where the settings file is when none is named: $XDG_CONFIG_HOME/qolt/qolt.conf, else
// ~/.config/qolt/qolt.conf; empty when neither variable is set.
std::string default_settings_path();

// Every setting's name, with what it takes, for the help text.
extern const char* const settings_help;

}  // namespace qolt
