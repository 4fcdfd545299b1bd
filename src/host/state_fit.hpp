#pragma once
// What the game can hold where it resumes. A save state whose fields each lie in their range
// can still hold what the game never makes: a tune that is none of its two, a mode the routine
// it resumes never runs in, a frozen world in play. Taken up, such a state stops the game with
// an error or sends it where it never goes, so the loader refuses it.
#include <string>

#include "session/timeline.hpp"

namespace qolt {

// The first thing of the keyframe the game could not hold at its resume point, in a few words;
// empty when there is none.
std::string state_misfit(const Keyframe& keyframe);

}  // namespace qolt
