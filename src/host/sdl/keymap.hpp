#pragma once
// What the window's keyboard puts into the emulated PC's key buffer. Included only by the
// window host (and its test): the keys are SDL's.
#include <SDL_keycode.h>

#include <string>
#include <string_view>
#include <vector>

namespace qolt {

// What one key press (or one of its repeats) gives the key buffer.
struct KeyPress {
  // The key string: a character, or NUL and the PC scan code for a key without one; empty
  // when the press gives nothing here (a character key, whose character arrives with the
  // text event that follows; a modifier; a key the PC keyboard does not have).
  std::string key;
  // The text event that follows this press belongs to it and must be dropped: the press has
  // already given its key, or the PC gives no character for the combination.
  bool swallow_text = false;
};

// The key string of a key press. `left_mods_on_stick`: Left Ctrl and Left Alt are the
// keyboard stick's buttons, not modifiers, so keys pressed while they are held give their
// plain characters (the player runs or jumps and steers with "4" and "6" at the same time).
KeyPress key_for_keydown(SDL_Keycode key, Uint16 mod, bool left_mods_on_stick);

// The key strings of a text event (UTF-8): one per character the PC's character set has.
std::vector<std::string> keys_for_text(std::string_view utf8);

// The PC character (code page 437) of a Unicode code point, or 0 when the set has none.
unsigned char cp437_of(char32_t code_point);

}  // namespace qolt
