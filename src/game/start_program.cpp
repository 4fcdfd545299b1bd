// Where the program begins.
#include "game/game.hpp"
#include "platform/errors.hpp"

namespace qolt {

// Stand-in until the title sequence and the menu land: stores the tunes, switches to the
// 256-colour screen, builds the pictures and starts phase 1.
void start_program(Game& g) {
  g.s.tune_1 = "MFL20O1GP23O2DP23O1FP23O2DP23O1GP23O2DO1P23FP23EP23DP23MLGP23O0BP23O1GP23DP23GO0P23BP23O1D25P23";
  g.s.tune_2 = "MFL4O2GD9GD9G9D9G9B9O3D..CO2A9O3CO2A9O3C9O2A9G9A9D";
  g.s.top_score = 10000;
  g.pc.set_mode(ScreenMode::graphics256);
  g.pc.build_sprites();
  g.s.phase = 1;
  g.s.lives = 2;
  go_to(Routine::start_phase);
}

// Stand-ins until the menu, options and quit screens land.
void main_menu(Game& g) { go_to(Routine::start_phase); (void)g; }
void options_screen(Game& g) { go_to(Routine::main_menu); (void)g; }
void quit_screen(Game& g) { (void)g; throw ProgramEnd{0}; }

}  // namespace qolt
