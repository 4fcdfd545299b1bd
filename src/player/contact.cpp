// The contact test between the player's figure and the enemies.
#include "player/player.hpp"

namespace qolt {

// Compares the figure's position with each enemy in play and, on a touch, leaves the current
// routine through go_to.
bool touches_player(const GameState& s, float x, float y) {
  const float dy = s.player_y - y;
  const float dx = s.player_x - x;
  return dy > -20 && dy < 9 && dx > -18 && dx < 12;
}

void enemy_contact(Game& g, int n) {
  const GameState& s = g.s;
  const float on = n == 1 ? s.enemy1_on : s.enemy2_on;
  const float flipped = n == 1 ? s.enemy1_flipped : s.enemy2_flipped;
  if (on != 1 || !touches_player(s, n == 1 ? s.enemy1_x : s.enemy2_x, n == 1 ? s.enemy1_y : s.enemy2_y)) return;
  if (flipped == 0) go_to(Routine::player_caught);
  if (flipped == 1) go_to(n == 1 ? Routine::kick_enemy1 : Routine::kick_enemy2);
}

void check_enemy_contact(Game& g) {
  // go_to does not return, so a touch on enemy 1 leaves enemy 2 untested in that call.
  enemy_contact(g, 1);
  enemy_contact(g, 2);
}

}  // namespace qolt
