#include "platform/sprite.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/errors.hpp"

namespace qolt {

namespace {

// Both operations leave the drawing pen on their point, in the middle of the pixel.
void set_pen(Screen& screen, int x, int y) {
  DrawState& st = screen.draw_state();
  st.pen_x = static_cast<std::int16_t>(x);
  st.pen_y = static_cast<std::int16_t>(y);
  st.frac_x = 128;
  st.frac_y = 128;
}

// The nearest whole number, an exact half going to the even neighbour (the default rounding
// mode). False for values no pen could stand on (and for NaN).
bool to_whole(float v, int& out) {
  const float r = std::nearbyint(v);
  if (!(r >= -32768.0f && r <= 32767.0f)) return false;
  out = static_cast<int>(r);
  return true;
}

}  // namespace

void capture(Screen& screen, int x1, int y1, int x2, int y2, SpriteImage& image) {
  if (screen.mode() != ScreenMode::graphics256) throw IllegalFunctionCall{};
  const std::int64_t w = std::abs(std::int64_t{x2} - x1) + 1;
  const std::int64_t h = std::abs(std::int64_t{y2} - y1) + 1;
  if (4 + w * h > static_cast<std::int64_t>(image.block_size())) throw IllegalFunctionCall{};
  const int xa = std::min(x1, x2);
  const int ya = std::min(y1, y2);
  if (xa < 0 || ya < 0 || xa + w > Screen::width || ya + h > Screen::height) throw IllegalFunctionCall{};

  std::uint8_t* out = image.block().data();
  const auto bits = static_cast<std::uint16_t>(w * 8);
  const auto rows = static_cast<std::uint16_t>(h);
  out[0] = static_cast<std::uint8_t>(bits & 0xFF);
  out[1] = static_cast<std::uint8_t>(bits >> 8);
  out[2] = static_cast<std::uint8_t>(rows & 0xFF);
  out[3] = static_cast<std::uint8_t>(rows >> 8);
  const std::uint8_t* px = screen.pixel_data();
  for (std::int64_t j = 0; j < h; ++j) {
    std::memcpy(out + 4 + j * w, px + (ya + j) * Screen::width + xa, static_cast<std::size_t>(w));
  }
  set_pen(screen, x2, y2);
  screen.time().charge(screen.time().costs().pixel * w * h);
}

void place(Screen& screen, float x, float y, const SpriteImage& image, PlaceMode mode) {
  if (screen.mode() != ScreenMode::graphics256) throw IllegalFunctionCall{};
  if (mode != PlaceMode::copy && mode != PlaceMode::exclusive_or) throw IllegalFunctionCall{};
  const std::int64_t w = image.width();
  const std::int64_t h = image.height();
  // A header that claims more pixels than the block holds is not an image.
  if (4 + w * h > static_cast<std::int64_t>(image.block_size())) throw IllegalFunctionCall{};

  int px = 0;
  int py = 0;
  if (!to_whole(x, px) || !to_whole(y, py)) {
    screen.time().charge(screen.time().costs().statement);
    return;
  }
  set_pen(screen, px, py);
  // A box not wholly on the screen is not placed at all: nothing is written.
  if (px < 0 || py < 0 || px + w > Screen::width || py + h > Screen::height || w == 0 || h == 0) {
    screen.time().charge(screen.time().costs().statement);
    return;
  }

  const std::uint8_t* src = image.block().data() + 4;
  std::uint8_t* dst = screen.pixel_data() + py * Screen::width + px;
  const auto row_bytes = static_cast<std::size_t>(w);
  for (std::int64_t j = 0; j < h; ++j, src += w, dst += Screen::width) {
    if (mode == PlaceMode::copy) {
      std::memcpy(dst, src, row_bytes);
    } else {
      for (std::size_t i = 0; i < row_bytes; ++i) dst[i] ^= src[i];
    }
  }
  screen.time().charge(screen.time().costs().pixel * w * h);
  screen.touch();
}

}  // namespace qolt
