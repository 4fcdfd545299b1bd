// The POW block struck from below.
#include "game/level_data.hpp"
#include "player/player.hpp"

namespace qolt {

void hit_pow(Game& g) {
  GameState& s = g.s;
  s.score_1 = s.score_1 + 100;
  s.pow_hit_time = g.pc.clock();
  s.pow_hits = s.pow_hits + 1;
  // The last world update left pow_2 on the screen: placing it once more in exclusive-or mode
  // blacks out its box, and from now on the world update draws no block.
  if (s.pow_hits == pow_strikes) g.pc.place(pow_block_x, pow_block_y, SpriteId::pow_2, PlaceMode::exclusive_or);
  // Both enemies turn over, in play or not: upright onto the back, from the back upright.
  s.enemy1_flipped = s.enemy1_flipped + 1;
  if (s.enemy1_flipped == 2) s.enemy1_flipped = 0;
  s.enemy2_flipped = s.enemy2_flipped + 1;
  if (s.enemy2_flipped == 2) s.enemy2_flipped = 0;
  s.pow_recovery_on = 1;
}

}  // namespace qolt
