#include "enemies/leap.hpp"

namespace qolt {

void leap_out_of_sight(Game& g, const float& x, float& y, SpriteId first, SpriteId second, float drawn_below) {
  GameState& s = g.s;
  Pc& pc = g.pc;
  // Counted loops on the single-precision step: repeated subtraction of 0.1 leaves about
  // 0.0000016 instead of 0 on the 41st pass of the rise, and the fall ends at about 4.9999976.
  for (s.anim_step = 4; s.anim_step >= 0; s.anim_step = s.anim_step - 0.1f) {
    update_world(g);
    if (y > -0.1f) pc.place(x, y, first, PlaceMode::copy);
    update_world(g);
    if (y > -0.1f) pc.place(x, y, second, PlaceMode::copy);
    y = y - s.anim_step;
  }
  for (s.anim_step = 1; s.anim_step <= 5; s.anim_step = s.anim_step + 0.1f) {
    update_world(g);
    if (y > -0.1f && y < drawn_below) pc.place(x, y, first, PlaceMode::copy);
    y = y + s.anim_step;
    update_world(g);
    if (y > -0.1f && y < drawn_below) pc.place(x, y, second, PlaceMode::copy);
    y = y + s.anim_step;
  }
}

}  // namespace qolt
