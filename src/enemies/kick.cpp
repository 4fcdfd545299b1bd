// An overturned enemy kicked away: it jumps up and drops out of sight, and the kick counts
// towards the phase. Kicks score nothing; a phase is won by 2 x phase kicks in one try.
#include "enemies/leap.hpp"
#include "game/game.hpp"

namespace qolt {

namespace {

[[noreturn]] void kick(Game& g, float& on, const float& x, float& y, SpriteId first, SpriteId second) {
  GameState& s = g.s;
  s.world_frozen = 1;
  on = 0;  // out of play until the next phase start
  leap_out_of_sight(g, x, y, first, second, 171);
  s.kick_tally = s.kick_tally + 0.5f;
  if (s.kick_tally == s.phase) {
    s.phase = s.phase + 1;
    s.pow_hits = 0;  // the next phase has its POW block whole again
    s.kick_tally = 0;
    go_to(Routine::start_phase);
  }
  s.world_frozen = 0;
  g.pc.clear_screen();
  go_to(Routine::main_loop);
}

}  // namespace

// The kicked enemy is shown upright, whichever way it lay.
void kick_enemy1(Game& g) {
  kick(g, g.s.enemy1_on, g.s.enemy1_x, g.s.enemy1_y, SpriteId::enemy_a, SpriteId::enemy_c);
}

void kick_enemy2(Game& g) {
  kick(g, g.s.enemy2_on, g.s.enemy2_x, g.s.enemy2_y, SpriteId::enemy_b, SpriteId::enemy_d);
}

}  // namespace qolt
