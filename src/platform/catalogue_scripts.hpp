#pragma once
// The draw scripts of the game's 24 pictures, as data, in the steps that build them at start-up.
#include <array>
#include <string_view>

#include "platform/catalogue.hpp"

namespace qolt {

// The corners of a capture, both included.
struct CaptureBox {
  int x1, y1, x2, y2;
};

// One step of the start-up build: clear the screen `clears` times (0 paints over whatever the
// step before left on it), run the scripts in turn, each going on with the pen, colour and turn
// that the one before left, then capture the box into the image.
struct BuildStep {
  SpriteId image;
  int clears;
  std::array<std::string_view, 4> scripts;
  int script_count;
  CaptureBox box;
};

constexpr int build_step_count = sprite_count;

// In build order: fireballs, enemies, pipes, POW block, player I (with the spare-life icon cut
// from its last picture), player II.
extern const std::array<BuildStep, build_step_count> build_steps;

// The step that builds an image.
const BuildStep& build_step(SpriteId image);

}  // namespace qolt
