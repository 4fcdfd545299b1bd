#pragma once
// A frontend's keyboard (libretro's key codes, the character typed and the modifiers) as the
// host-neutral key strokes that the PC keyboard table turns into the key buffer's keys.
#include <cstdint>
#include <string>
#include <vector>

#include "host/pc_keyboard.hpp"

namespace qolt {

class FrontendKeyboard {
 public:
  // One call of the frontend's keyboard callback; the keys it gives the PC, in order.
  std::vector<std::string> event(bool down, unsigned keycode, std::uint32_t character, std::uint16_t modifiers);

 private:
  // Which of the two Ctrl and Alt keys are down: the frontend's modifiers say only "Ctrl", and
  // the PC keyboard tells them apart.
  bool left_ctrl_ = false, right_ctrl_ = false, left_alt_ = false, right_alt_ = false, alt_graph_ = false;
};

}  // namespace qolt
