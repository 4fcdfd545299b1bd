/*
 * Draws one catalogue sprite as a square RGBA icon. The sprites are painted afresh on a local
 * screen in 256-colour mode; the chosen one is cropped to its inked box, enlarged by a whole
 * factor and copied into the middle of a cleared buffer through the default palette.
 */
#include "host/icon.hpp"

#include <algorithm>

#include "host/picture.hpp"
#include "platform/catalogue.hpp"
#include "platform/machine_time.hpp"
#include "platform/screen.hpp"

namespace qolt {

RgbaImage figure_icon(int size) {
  MachineTime time(0, 1.0);
  Screen screen(time);
  screen.set_mode(ScreenMode::graphics256);
  SpriteCatalogue catalogue;
  build_catalogue(screen, catalogue);
  const SpriteImage& figure = catalogue[size <= small_icon_limit ? SpriteId::life_icon : SpriteId::p1_right];
  // Only the inked part of the picture's box is blown up: its black border would be wasted room.
  int left = figure.width(), top = figure.height(), right = -1, bottom = -1;
  // The bounds start inverted, so the first inked pixel sets all four.
  for (int y = 0; y < figure.height(); ++y) {
    for (int x = 0; x < figure.width(); ++x) {
      if (figure.pixel(x, y) == 0) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  // Without an inked pixel the bounds are still inverted; a one-pixel box keeps width and height
  // at 1.
  if (right < 0) left = top = right = bottom = 0;
  const int w = right - left + 1;
  const int h = bottom - top + 1;
  size = std::max({size, w, h});
  // An inked box of 14 by 11 in a square of 32 gives min(2, 2) = 2, so the margins below are 2 and
  // 5.
  const int scale = std::max(1, std::min(size / w, size / h));
  RgbaImage icon;
  icon.width = icon.height = size;
  icon.rgba.assign(static_cast<std::size_t>(size) * static_cast<std::size_t>(size) * 4, 0);
  const int x0 = (size - w * scale) / 2;
  const int y0 = (size - h * scale) / 2;
  const Palette& palette = default_palette();
  for (int y = 0; y < h * scale; ++y) {
    for (int x = 0; x < w * scale; ++x) {
      const std::uint8_t c = figure.pixel(left + x / scale, top + y / scale);
      if (c == 0) continue;  // the figure's background: transparent
      const std::size_t at = (static_cast<std::size_t>(y0 + y) * static_cast<std::size_t>(size) +
                              static_cast<std::size_t>(x0 + x)) * 4;
      const Rgb6& rgb = palette[c];
      icon.rgba[at] = level_8bit(rgb.r);
      icon.rgba[at + 1] = level_8bit(rgb.g);
      icon.rgba[at + 2] = level_8bit(rgb.b);
      icon.rgba[at + 3] = 255;
    }
  }
  return icon;
}

}  // namespace qolt
