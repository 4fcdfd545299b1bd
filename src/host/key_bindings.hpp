#pragma once
// Which of today's keys do what for the host: the keyboard stick, the menu's Up and Down, and
// the host's own keys (pause, capture, volume, full screen, rewind, save and load). The player may change them in the
// settings file; a key named here for the host never reaches the game.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "host/pc_keyboard.hpp"

namespace qolt {

// One key: a key without a character by its name, or a character key by its character.
struct KeyBinding {
  KeyName name = KeyName::other;
  char32_t character = 0;  // a character key: its character, lower case
  bool matches(const KeyStroke& stroke) const;
  bool operator==(const KeyBinding&) const = default;
};
using KeyList = std::vector<KeyBinding>;
// The most keys one action may have (the stick keeps a bit for each key that holds a button).
constexpr std::size_t max_keys_per_action = 32;
bool any_matches(const KeyList& keys, const KeyStroke& stroke);

// A key as the settings file names it: a letter, digit or sign ("x", "p", "8"), or one of
// left, right, up, down, space, enter, escape, tab, backspace, home, end, pageup, pagedown,
// insert, delete, f1 .. f12, pause, lctrl, lalt. False if it names no key.
bool parse_key(std::string_view word, KeyBinding& out);
// A comma-separated list of keys ("lalt, x"); false (and `out` untouched) if one is no key.
bool parse_key_list(std::string_view text, KeyList& out);
std::string key_list_text(const KeyList& keys);

struct HostKeys {
  // The keyboard stick: left and right walk; buttons A (run) and B (jump).
  KeyList stick_left{{KeyName::left, 0}};
  KeyList stick_right{{KeyName::right, 0}};
  KeyList button_a{{KeyName::left_ctrl, 0}, {KeyName::character, U'z'}};
  KeyList button_b{{KeyName::left_alt, 0}, {KeyName::character, U'x'}};
  // Up and Down step the menu's cursor: they give the key buffer "8" and "2", as the keypad's
  // arrows did on the PC.
  KeyList menu_up{{KeyName::up, 0}};
  KeyList menu_down{{KeyName::down, 0}};
  // The host's own.
  KeyList pause{{KeyName::character, U'p'}, {KeyName::pause, 0}};
  KeyList capture{{KeyName::f12, 0}};
  KeyList mute{{KeyName::f6, 0}};
  KeyList volume_down{{KeyName::f7, 0}};
  KeyList volume_up{{KeyName::f8, 0}};
  KeyList fullscreen{{KeyName::f11, 0}};  // and Alt+Enter, always
  // Held, the game runs backwards; F5 keeps the moment in the quick slot, F9 goes back to it.
  KeyList rewind{{KeyName::backspace, 0}};
  KeyList save_state{{KeyName::f5, 0}};
  KeyList load_state{{KeyName::f9, 0}};
};

}  // namespace qolt
