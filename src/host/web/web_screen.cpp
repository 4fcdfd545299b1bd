#include "host/web/web_screen.hpp"

#include <array>

#include "host/web/page.hpp"

namespace qolt {

namespace {
// A 6-bit level of the palette as an 8-bit one: 0 stays 0 and 63 becomes 255.
constexpr std::uint32_t level8(std::uint8_t v) noexcept { return static_cast<std::uint32_t>((v << 2) | (v >> 4)); }

// Along one direction: the picture's own size where the page's is a whole multiple of it (the
// page stretches it), else the page's size.
int made_size(int picture, int page) noexcept { return page > 0 && page % picture != 0 ? page : picture; }
}  // namespace

bool WebScreen::convert(const Screen& screen, const std::uint8_t* pixels, int w, int h) noexcept {
  // Each colour as its four bytes R, G, B, A in memory order.
  std::array<std::uint32_t, 256> colours{};
  std::array<bool, 256> black{};
  const Palette& palette = screen.palette();
  for (std::size_t i = 0; i < colours.size(); ++i) {
    const Rgb6& c = palette[i];
    colours[i] = 0xFF000000u | (level8(c.b) << 16) | (level8(c.g) << 8) | level8(c.r);
    black[i] = c.r == 0 && c.g == 0 && c.b == 0;
  }
  const std::size_t n = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
  std::uint32_t* out = rgba_.data();
  bool blank = true;
  for (std::size_t i = 0; i < n; ++i) {
    out[i] = colours[pixels[i]];
    blank = blank && black[pixels[i]];
  }
  return blank;
}

bool WebScreen::present(const Screen& screen, bool force) {
  const page::OutputSize page_size = page::output_size();
  const ScreenMode mode = screen.mode();
  if (!force && presented_ && mode == last_mode_ && screen.generation() == last_generation_ &&
      screen.palette() == last_palette_ && page_size.layouts == last_layouts_) {
    return false;
  }
  const std::uint8_t* pixels = screen.pixel_data();
  int w = Screen::width;
  int h = Screen::height;
  if (mode != ScreenMode::graphics256) {
    text_picture_ = screen.snapshot();
    pixels = text_picture_.pixels.data();
    w = text_picture_.width;
    h = text_picture_.height;
  }
  rgba_.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
  const bool blank = convert(screen, pixels, w, h);
  const int out_w = made_size(w, page_size.width);
  const int out_h = made_size(h, page_size.height);
  const std::uint32_t* shown = rgba_.data();
  if (out_w != w || out_h != h) {
    scaled_.resize(static_cast<std::size_t>(out_w) * static_cast<std::size_t>(out_h));
    scaler_.scale(rgba_.data(), w, h, scaled_.data(), out_w, out_w, out_h);
    shown = scaled_.data();
  }
  page::present(reinterpret_cast<const std::uint8_t*>(shown), out_w, out_h, blank);
  last_mode_ = mode;
  last_generation_ = screen.generation();
  last_palette_ = screen.palette();
  last_layouts_ = page_size.layouts;
  presented_ = true;
  return true;
}

}  // namespace qolt
