// A life lost: the player's figure jumps up and drops out of sight; then the phase starts
// again, or, with no spare life left, the game is over.
#include "enemies/leap.hpp"
#include "game/game.hpp"

namespace qolt {

void player_caught(Game& g) {
  GameState& s = g.s;
  s.world_frozen = 1;
  s.lives = s.lives - 1;
  // Always the left-facing pair, whichever way the player faced. The figure is not drawn once
  // it reaches y 161: its tallest picture still fits the screen above that.
  leap_out_of_sight(g, s.player_x, s.player_y, SpriteId::p1_left, SpriteId::p1_left_tall, 161);
  if (s.lives >= 0) {
    s.world_frozen = 0;
    go_to(Routine::start_phase);
  }
  go_to(Routine::game_over);  // the world stays frozen through the menu
}

void game_over(Game& g) {
  GameState& s = g.s;
  if (s.score_1 > s.top_score) s.top_score = s.score_1;
  g.pc.clear_screen();
  go_to(Routine::main_menu);
}

}  // namespace qolt
