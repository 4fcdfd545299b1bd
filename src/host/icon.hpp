#pragma once
// The game's own figure as an icon: the player facing right, as the catalogue paints it, blown
// up by whole numbers so that its pixels stay sharp, centred on a square with a transparent
// background. Where the whole figure would show only at its own size (squares under 40 pixels),
// the icon is the spare-life picture instead, the figure's head and shoulders as the status line
// shows them, which fits twice its size into 32 pixels and once into 16.
#include <cstdint>
#include <vector>

namespace qolt {

struct RgbaImage {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;  // R, G, B, A for each pixel, row by row
};

// The icon at `size` x `size` pixels (at least the picture's own inked size, 14 x 11).
RgbaImage figure_icon(int size);

// The largest square that shows the spare-life picture rather than the whole figure.
constexpr int small_icon_limit = 39;

}  // namespace qolt
