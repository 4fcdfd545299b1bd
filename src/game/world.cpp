// The world update: redraws the field and advances everything but the player.
#include "game/game.hpp"

namespace qolt {

// Stand-in until the living level lands (status line, level, pipes, POW block, enemies,
// fireball): draws the status line and counts the phase's world updates.
void update_world(Game& g) {
  GameState& s = g.s;
  Pc& pc = g.pc;
  ++g.world_updates;
  pc.trace_point();
  pc.locate(1, 1);
  pc.set_text_colour(3);
  pc.print_text("I", false);
  pc.set_text_colour(15);
  pc.print_number(s.score_1, true);
  pc.locate(1, 17);
  pc.set_text_colour(12);
  pc.print_text("TOP", false);
  pc.set_text_colour(15);
  pc.print_number(s.top_score, true);
  s.phase_ticks = s.phase_ticks + 1;
}

}  // namespace qolt
