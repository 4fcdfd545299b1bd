#include "host/picture.hpp"

#include <cstring>

namespace qolt {

std::uint32_t pixel_of(const Rgb6& c, PixelOrder order) {
  const std::uint32_t r = level_8bit(c.r), g = level_8bit(c.g), b = level_8bit(c.b);
  return order == PixelOrder::xrgb ? 0xFF000000u | (r << 16) | (g << 8) | b : 0xFF000000u | (b << 16) | (g << 8) | r;
}

namespace {
bool shows_any(const std::uint8_t* indices, std::size_t n, const bool (&colours)[256]) {
  bool any = false;
  for (std::size_t x = 0; x < n; ++x) any |= colours[indices[x]];
  return any;
}
}  // namespace

bool Picture::convert_row(const std::uint8_t* indices, int y) {
  const auto w = static_cast<std::size_t>(width_);
  std::uint32_t* out = pixels_.data() + static_cast<std::size_t>(y) * w;
  bool changed = false;
  for (std::size_t x = 0; x < w; ++x) {
    const std::uint32_t p = colours_[indices[x]];
    changed = changed || out[x] != p;
    out[x] = p;
  }
  return changed;
}

RowBand Picture::update(const Screen& screen) {
  const ScreenMode mode = screen.mode();
  if (!behind(screen)) return {};
  const std::uint8_t* indices = screen.pixel_data();
  int w = Screen::width;
  int h = Screen::height;
  if (mode != ScreenMode::graphics256) {
    text_picture_ = screen.snapshot();
    indices = text_picture_.pixels.data();
    w = text_picture_.width;
    h = text_picture_.height;
  }
  const bool everything = !ready_ || mode != mode_ || w != width_ || h != height_;
  // The colours whose pixels changed with the palette: only rows that show one of them are
  // converted again (a pulsing colour is in a few rows).
  bool recoloured[256] = {};
  bool recolour = false;
  if (everything || screen.palette() != palette_) {
    for (std::size_t i = 0; i < 256; ++i) {
      const std::uint32_t p = pixel_of(screen.palette()[i], order_);
      recoloured[i] = everything || p != colours_[i];
      recolour = recolour || recoloured[i];
      colours_[i] = p;
    }
  }
  width_ = w;
  height_ = h;
  const auto row_bytes = static_cast<std::size_t>(w);
  const std::size_t n = row_bytes * static_cast<std::size_t>(h);
  if (everything) {
    pixels_.assign(n, 0);
    indices_.assign(n, 0);
  }
  RowBand band{h, 0};
  // Most of the times the screen is looked at, the game has drawn what was there already (a
  // figure put back in its place): one comparison of the whole screen tells.
  const bool same = !everything && !recolour && std::memcmp(indices, indices_.data(), n) == 0;
  for (int y = same ? h : 0; y < h; ++y) {
    const std::uint8_t* in = indices + static_cast<std::size_t>(y) * row_bytes;
    std::uint8_t* kept = indices_.data() + static_cast<std::size_t>(y) * row_bytes;
    const bool moved = std::memcmp(in, kept, row_bytes) != 0;
    if (!everything && !moved && !(recolour && shows_any(in, row_bytes, recoloured))) continue;
    if (moved) std::memcpy(kept, in, row_bytes);
    if (convert_row(in, y) || everything) {
      if (band.first > y) band.first = y;
      band.last = y + 1;
    }
  }
  ready_ = true;
  mode_ = mode;
  generation_ = screen.generation();
  palette_ = screen.palette();
  if (band.empty()) return {};
  return band;
}

bool Picture::all_black() const {
  const std::uint32_t black = pixel_of(Rgb6{0, 0, 0}, order_);
  for (const std::uint32_t p : pixels_) {
    if (p != black) return false;
  }
  return true;
}

}  // namespace qolt
