#pragma once
// The game's own figure as an icon: the player standing, facing right, as the catalogue paints
// it, blown up by whole numbers so that its pixels stay sharp, centred on a square with a
// transparent background.
#include <cstdint>
#include <vector>

namespace qolt {

struct RgbaImage {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;  // R, G, B, A for each pixel, row by row
};

// The icon at `size` x `size` pixels (at least the figure's own size).
RgbaImage figure_icon(int size);

}  // namespace qolt
