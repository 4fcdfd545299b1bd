#pragma once
// Running the game on a PC until the program ends, the same way for every host.
#include "game/game.hpp"

namespace qolt {

// Runs the program from start-up; returns its exit status: 0 when it ended (the quit screen,
// a closed window, the end of a script), 1 after an error stop, whose message goes to stderr
// and to the host, which may leave it readable.
int run_game(Pc& pc, Game& game);

}  // namespace qolt
