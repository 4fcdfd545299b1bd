#pragma once
// The drawing language's paint command: a flood fill of the region around a point, bounded by
// one colour. On its own so that it can be tried on surfaces of any size; the screen is one.
#include <cstdint>

namespace qolt {

// Rows of palette indices, `width` to a row, top row first (at most 32767 by 32767).
struct Surface {
  std::uint8_t* pixels;
  int width;
  int height;
};

// Paints the region around (x, y) bounded by colour `border` (4-connected: left, right, up,
// down), run by run, first in first out. Nothing happens if (x, y) lies off the surface or on
// the border colour. A run that changed no pixel is not used to look further up or down (only
// the first run is always used), so a region holding a whole band of the fill colour can stay
// partly unpainted beyond it. Returns how many pixels were written (with repeats).
std::int64_t flood_fill(Surface surface, int x, int y, std::uint8_t paint, std::uint8_t border);

}  // namespace qolt
