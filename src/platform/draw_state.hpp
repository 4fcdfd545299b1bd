#pragma once
// The pen of the drawing-command language. It lives in the Screen and carries over from one
// draw script to the next; only set_mode and clear_screen reset it.
#include <cstdint>

namespace qolt {

struct DrawState {
  std::int16_t pen_x = 160;  // the pixel the pen stands on (may be off the screen)
  std::int16_t pen_y = 100;
  std::uint8_t frac_x = 128;  // position within the pixel, in 1/256
  std::uint8_t frac_y = 128;
  std::uint8_t colour = 15;  // drawing colour for lines
  bool blind = false;        // B: the next move does not draw
  bool stay = false;         // N: the next move does not move the pen
  bool turned = false;       // a turn (TA, A) is in force
  float turn_c = 1.0f;       // the turn's coefficients: cos, -sin*aspect, sin/aspect
  float turn_m = 0.0f;
  float turn_s = 0.0f;
  int scale = 0;  // S: quarter-units multiplier for relative moves; 0 for none

  // The state after a clear: pen in the middle of the screen, no turn, no scale.
  void reset(std::uint8_t text_colour) {
    *this = DrawState{};
    colour = text_colour;
  }
};

}  // namespace qolt
