#pragma once
// The page's keyboard in the host-neutral form: a browser key event (its `key` and `code`
// names and the modifiers held) as a KeyStroke. Plain logic, tested natively.
#include <string>

#include "host/pc_keyboard.hpp"

namespace qolt {

// One key event as the browser describes it.
struct DomKey {
  std::string key;   // the character typed ("a", "A", "4", " ") or the key's name ("ArrowUp", "F1", "Enter")
  std::string code;  // the physical key ("KeyA", "Numpad4", "ControlLeft")
  bool down = true;
  bool repeat = false;
  bool shift = false;
  bool left_ctrl = false, right_ctrl = false;
  bool left_alt = false, right_alt = false;
  bool alt_graph = false;  // AltGr: it types characters, it is no modifier of the PC keyboard
};

KeyStroke stroke_for_dom_key(const DomKey& key);

}  // namespace qolt
