#pragma once
// The leap out of sight that closes a lost life and a kick: the figure jumps up about 82 pixels
// and drops about 246, shown by two pictures a pass, while the world is redrawn twice a pass.
#include "game/game.hpp"

namespace qolt {

// Runs the rise (anim_step 4 down to 0 by 0.1) and the fall (1 up to 5 by 0.1), 41 passes each,
// moving `y` by anim_step once or twice a pass. A picture is placed only while -0.1 < y, and
// in the fall only while y < `drawn_below`, which keeps every placement on the screen.
void leap_out_of_sight(Game& g, const float& x, float& y, SpriteId first, SpriteId second, float drawn_below);

}  // namespace qolt
