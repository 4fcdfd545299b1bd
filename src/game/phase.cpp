// The start of a phase, with its banner and tune, and the main loop of play.
#include "enemies/enemies.hpp"
#include "game/game.hpp"
#include "player/platform_map.hpp"

namespace qolt {

void start_phase(Game& g) {
  GameState& s = g.s;
  Pc& pc = g.pc;
  s.kick_tally = 0;
  s.enemy1_flipped = 0;
  s.enemy2_flipped = 0;
  s.fireball_on = 0;
  s.fireball_y = fireball_first_y;
  s.fireball_x = 0;
  pc.clear_screen();
  s.world_frozen = 0;
  s.player_y = platform_map::floor_y;
  s.player_x = platform_map::start_x;
  s.phase_ticks = 0;
  s.enemy1_on = 0;
  s.enemy2_on = 0;
  s.enemy1_dir = "R";
  s.enemy2_dir = "L";
  update_world(g);
  pc.locate(10, 16);
  pc.print_text("PHASE =", false);
  pc.print_number(s.phase, true);
  pc.play(s.tune_2);  // foreground: the banner stays while the whole tune sounds
  pc.clear_screen();
  s.player_dir = "R";
  s.fireball_on = 0;
  s.phase_ticks = 0;
  go_to(Routine::main_loop);
}

void main_loop(Game& g) {
  for (;;) {
    // Each pass starts afresh from the game state: the start of a pass is the routine's start.
    resume_point(g, {Routine::main_loop});
    g.pc.locate(1, 30);
    g.pc.print_text("P =", false);
    g.pc.print_number(g.s.phase, true);
    update_world(g);
    player_frame(g);
    update_world(g);
    player_frame(g);
  }
}

}  // namespace qolt
