#pragma once
// The enemies' routines: the two walkers with their one-pixel drops, and the fireball's block
// of the world update.
#include "game/game.hpp"

namespace qolt {

// An enemy comes out of an upper pipe with its top at this height: at a phase start and after
// each walk into a lower pipe.
inline constexpr float pipe_exit_y = 44;
// The fireball's first crossing runs at this height, level with the top platforms; before it
// comes, the ball waits there at the left edge.
inline constexpr float fireball_first_y = 40;

void enemy1_step(Game& g);
void enemy2_step(Game& g);
void enemy1_drop(Game& g);
void enemy2_drop(Game& g);

// The fireball's share of update_world: enabling, crossings, turning, drawing and moving
// (everything before the life icons).
void fireball_block(Game& g);
// The fireball's contact test (after the life icons).
void fireball_contact(Game& g);

}  // namespace qolt
