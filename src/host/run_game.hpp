#pragma once
// Running the game on a PC until the program ends, the same way for every host.
#include <memory>

#include "game/game.hpp"

namespace qolt {

struct Keyframe;

// Runs the program from start-up; returns its exit status: 0 when it ended (the quit screen,
// a closed window, the end of a script), 1 after an error stop, whose message goes to stderr
// and to the host, which may leave it readable.
// A host may take the program back to a keyframe at any sync by throwing RestoreRun (see
// session/timeline.hpp); `from`, when given, is a keyframe the run starts from instead of start-up.
int run_game(Pc& pc, Game& game, std::shared_ptr<const Keyframe> from = nullptr);

}  // namespace qolt
