// Stand-ins until the lost-life, game-over and kick sequences land.
#include "game/game.hpp"

namespace qolt {

void player_caught(Game& g) { (void)g; go_to(Routine::start_phase); }
void game_over(Game& g) { (void)g; go_to(Routine::main_menu); }
void kick_enemy1(Game& g) { (void)g; go_to(Routine::main_loop); }
void kick_enemy2(Game& g) { (void)g; go_to(Routine::main_loop); }

}  // namespace qolt
