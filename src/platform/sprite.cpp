#include "platform/sprite.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>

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
// mode). Adding 2^23 to a magnitude below it leaves no bits for a fraction, so the sum is
// rounded to a whole number just as nearbyint would, without a call into the maths library.
float nearest_whole(float v) {
  const float a = std::fabs(v);
  if (!(a < 0x1p23f)) return v;  // whole already (or infinite, or NaN)
  return std::copysign((a + 0x1p23f) - 0x1p23f, v);
}

// The nearest whole number as nearest_whole gives it. False for values no pen could stand on
// (and for NaN).
bool to_whole(float v, int& out) {
  const float r = nearest_whole(v);
  if (!(r >= -32768.0f && r <= 32767.0f)) return false;
  out = static_cast<int>(r);
  return true;
}

// Copies h rows of w pixels (w >= 1) from a picture onto the screen. The rows of pictures are
// short: each is copied in a few fixed-size moves, blocks from the left and one more ending at
// the row's end (it may cover pixels already copied), chosen once for all the rows.
void copy_rows(std::uint8_t* dst, const std::uint8_t* src, std::size_t w, std::size_t h) {
  auto rows = [&](auto row) {
    std::size_t j = 0;
    for (; j + 2 <= h; j += 2, src += 2 * w, dst += 2 * Screen::width) {
      row(dst, src);
      row(dst + Screen::width, src + w);
    }
    if (j < h) row(dst, src);
  };
  auto move = [](std::uint8_t* d, const std::uint8_t* s, auto size) { std::memcpy(d, s, decltype(size)::value); };
  using m16 = std::integral_constant<std::size_t, 16>;
  using m8 = std::integral_constant<std::size_t, 8>;
  using m4 = std::integral_constant<std::size_t, 4>;
  if (w >= 32 && w <= 48) {
    rows([&](std::uint8_t* d, const std::uint8_t* s) {
      move(d, s, m16{});
      move(d + 16, s + 16, m16{});
      move(d + w - 16, s + w - 16, m16{});
    });
  } else if (w >= 16 && w <= 32) {
    rows([&](std::uint8_t* d, const std::uint8_t* s) {
      move(d, s, m16{});
      move(d + w - 16, s + w - 16, m16{});
    });
  } else if (w >= 8 && w <= 16) {
    rows([&](std::uint8_t* d, const std::uint8_t* s) {
      move(d, s, m8{});
      move(d + w - 8, s + w - 8, m8{});
    });
  } else if (w >= 4 && w <= 8) {
    rows([&](std::uint8_t* d, const std::uint8_t* s) {
      move(d, s, m4{});
      move(d + w - 4, s + w - 4, m4{});
    });
  } else {
    rows([&](std::uint8_t* d, const std::uint8_t* s) { std::memcpy(d, s, w); });
  }
}

// Exclusive-or of a row of n pixels onto the screen, eight at a time and then one by one (each
// pixel exactly once).
inline void xor_row(std::uint8_t* dst, const std::uint8_t* src, std::size_t n) {
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t a, b;
    std::memcpy(&a, dst + i, 8);
    std::memcpy(&b, src + i, 8);
    a ^= b;
    std::memcpy(dst + i, &a, 8);
  }
  for (; i < n; ++i) dst[i] ^= src[i];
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
  if (mode == PlaceMode::copy) {
    copy_rows(dst, src, row_bytes, static_cast<std::size_t>(h));
  } else {
    for (std::int64_t j = 0; j < h; ++j, src += w, dst += Screen::width) xor_row(dst, src, row_bytes);
  }
  // Told before the time is charged: a presenter looking at the screen while that time passes
  // sees what was placed.
  screen.touch_area(static_cast<int>(py), static_cast<int>(py + h), static_cast<int>(px), static_cast<int>(px + w));
  screen.time().charge(screen.time().costs().pixel * w * h);
}

}  // namespace qolt
