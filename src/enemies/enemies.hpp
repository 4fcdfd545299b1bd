#pragma once
// The enemies' routines: the two walkers with their one-pixel drops, and the fireball's block
// of the world update.
#include "game/game.hpp"

namespace qolt {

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
