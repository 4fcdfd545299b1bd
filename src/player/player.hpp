#pragma once
// The player's routines: the frame of play, the jump, the fall, the POW block, and the helpers
// that the enemies' routines share.
#include "game/game.hpp"

namespace qolt {

void jump(Game& g);
void fall(Game& g);
void hit_pow(Game& g);

// The figure passes a screen edge: its box is cleared at the edge it leaves and it comes in at
// the other one.
enum class Edge { right, left };
void wrap_player(Game& g, SpriteId picture, Edge edge);
// Blacks out a picture's box: placed in copy mode, then in exclusive-or mode at the same point.
void clear_box(Game& g, SpriteId picture, float x, float y);

// True when the player's figure lies inside the contact box of a figure at (x, y):
// -20 < player_y - y < 9 and -18 < player_x - x < 12, all strict.
bool touches_player(const GameState& s, float x, float y);
// The contact test against enemy 1 (n = 1) or enemy 2: an upright enemy in play catches the
// player, one on its back is kicked away.
void enemy_contact(Game& g, int n);
// Both enemies, enemy 1 first.
void check_enemy_contact(Game& g);

}  // namespace qolt
