#pragma once
// What the page's keyboard puts into the emulated PC's key buffer: a browser key event (its
// `key` and `code` names and the modifiers held) as the PC's key string. Plain logic: the page
// host feeds in what the browser reports.
#include <string>
#include <string_view>

namespace qolt {

// One key going down (or repeating), as the browser describes it.
struct DomKey {
  std::string key;   // the character typed ("a", "A", "4", " ") or the key's name ("ArrowUp", "F1", "Enter")
  std::string code;  // the physical key ("KeyA", "Numpad4", "ControlLeft")
  bool shift = false;
  bool left_ctrl = false, right_ctrl = false;
  bool left_alt = false, right_alt = false;
  bool alt_graph = false;  // AltGr: it types characters, it is no modifier of the PC keyboard
};

// The key string of a key press: a character, or NUL and the PC scan code for a key without
// one; empty when the press gives nothing (a modifier, a dead key, a key the PC keyboard does
// not have, a combination that gives no key). `left_mods_on_stick`: Left Ctrl and Left Alt are
// the keyboard stick's buttons, not modifiers, so keys pressed while they are held give their
// plain characters (the player runs or jumps and steers with "4" and "6" at the same time).
std::string key_for_dom_key(const DomKey& key, bool left_mods_on_stick);

// The PC character (code page 437) of a Unicode code point, or 0 when the set has none.
unsigned char cp437_for(char32_t code_point);

// The one character a `key` name stands for (a UTF-8 string of exactly one code point), or 0
// when it is a name such as "ArrowUp" or "Dead".
char32_t single_code_point(std::string_view utf8);

}  // namespace qolt
