#pragma once
// The PC keyboard as today's keyboards drive it: what one key press puts into the emulated PC's
// key buffer. Each host names its keys in the host-neutral form below (the window from SDL's
// key codes, the page from the browser's key names); everything after that is done here once.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qolt {

// What a key is, whatever keyboard it is on.
enum class KeyName : std::uint8_t {
  other,      // a modifier, or a key the PC keyboard does not have
  character,  // a key that types a character: see KeyStroke::character
  enter, escape, backspace, tab,
  up, down, left, right, home, end, page_up, page_down, insert, delete_key,
  f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12,
  // The keypad's digit keys while they give their digit (with Num Lock on). With Num Lock off
  // the host names them as the cursor keys they double as, and keypad 5 as keypad_blank.
  keypad_0, keypad_1, keypad_2, keypad_3, keypad_4, keypad_5, keypad_6, keypad_7, keypad_8, keypad_9,
  keypad_period,
  keypad_blank,
  // The keyboard stick's buttons (they give nothing to the key buffer themselves).
  left_ctrl, left_alt,
  pause,  // the Pause key: the host's, never the game's
};

struct KeyMods {
  bool shift = false;
  bool left_ctrl = false, right_ctrl = false;
  bool left_alt = false, right_alt = false;
  bool alt_graph = false;  // AltGr: it types characters, it is no modifier of the PC keyboard
  bool caps_lock = false;
  bool alt() const { return left_alt || right_alt; }
};

// One key going down or up (or repeating), as a host saw it.
struct KeyStroke {
  KeyName name = KeyName::other;
  bool down = true;
  bool repeat = false;
  bool on_keypad = false;  // the keypad's key, not the one of the main block (arrows, Enter)
  KeyMods mods;
  // A character key: the character it types without Shift on the player's layout (0 if not
  // known), and the character of the same physical key on a US layout ('a', '1', '-', ...; 0
  // if none), with which Ctrl and Alt combinations are made on layouts without Latin letters.
  char32_t character = 0;
  char base = 0;
  // The text the press types (UTF-8), when the host knows it with the press (the page does);
  // empty when it comes in a text event of its own afterwards (the window's).
  std::string text;
};

// What one key press (or one of its repeats) gives the key buffer.
struct KeyPress {
  // The key string: a character, or NUL and the PC scan code for a key without one; empty
  // when the press gives nothing (a modifier, a key the PC keyboard does not have, or a
  // character key whose character arrives with the text event that follows).
  std::string key;
  // The text event that follows this press belongs to it and must be dropped: the press has
  // already given its key, or the PC gives no character for the combination.
  bool swallow_text = false;
};

// The key string of a key press. `left_mods_on_stick`: Left Ctrl and Left Alt are the
// keyboard stick's buttons, not modifiers, so keys pressed while they are held give their
// plain characters (the player runs or jumps and steers with "4" and "6" at the same time).
KeyPress key_for_stroke(const KeyStroke& stroke, bool left_mods_on_stick);

// The key strings of typed text (UTF-8): one per character the PC's character set has.
std::vector<std::string> keys_for_text(std::string_view utf8);

// The PC character (code page 437) of a Unicode code point, or 0 when the set has none.
unsigned char cp437_of(char32_t code_point);

// The code point at the start of `utf8` and its length in bytes (0: not valid UTF-8 there, or
// cut short).
struct DecodedChar {
  char32_t code_point = 0;
  std::size_t length = 0;
};
DecodedChar decode_utf8(std::string_view utf8);

}  // namespace qolt
