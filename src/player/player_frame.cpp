// Player I's share of a frame of play.
#include "game/game.hpp"

namespace qolt {

// Stand-in until walking and jumping land: the figure does nothing.
void player_frame(Game& g) { (void)g; }

}  // namespace qolt
