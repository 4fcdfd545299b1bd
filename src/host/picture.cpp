#include "host/picture.hpp"

#include <algorithm>
#include <cstring>
#include <utility>

namespace qolt {

std::uint32_t pixel_of(const Rgb6& c, PixelOrder order) {
  const std::uint32_t r = level_8bit(c.r), g = level_8bit(c.g), b = level_8bit(c.b);
  return order == PixelOrder::xrgb ? 0xFF000000u | (r << 16) | (g << 8) | b : 0xFF000000u | (b << 16) | (g << 8) | r;
}

namespace {
// Which of the 256 colours `n` palette indices show, as bits.
ColourSet colours_of(const std::uint8_t* indices, std::size_t n) {
  ColourSet set{};
  for (std::size_t x = 0; x < n; ++x) set[indices[x] >> 6] |= std::uint64_t{1} << (indices[x] & 63);
  return set;
}

bool shares_any(const ColourSet& a, const ColourSet& b) {
  return ((a[0] & b[0]) | (a[1] & b[1]) | (a[2] & b[2]) | (a[3] & b[3])) != 0;
}
}  // namespace

bool Picture::convert_row(const std::uint8_t* indices, int y, std::size_t from, std::size_t to) {
  std::uint32_t* out = pixels_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_);
  std::uint32_t differ = 0;
  for (std::size_t x = from; x < to; ++x) {
    const std::uint32_t p = colours_[indices[x]];
    differ |= out[x] ^ p;
    out[x] = p;
  }
  return differ != 0;
}

namespace {
// The columns [from, to) of two rows of `n` palette indices outside which they are the same
// (from == to when they are the same throughout), compared eight at a time.
std::pair<std::size_t, std::size_t> differing_columns(const std::uint8_t* a, const std::uint8_t* b, std::size_t n) {
  const auto word = [](const std::uint8_t* p) {
    std::uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
  };
  std::size_t from = 0;
  while (from + 8 <= n && word(a + from) == word(b + from)) from += 8;
  while (from < n && a[from] == b[from]) ++from;
  if (from == n) return {n, n};
  std::size_t to = n;
  while (to - from >= 8 && word(a + to - 8) == word(b + to - 8)) to -= 8;
  while (to > from && a[to - 1] == b[to - 1]) --to;
  return {from, to};
}
}  // namespace

RowBand Picture::update(Screen& screen) {
  const ScreenMode mode = screen.mode();
  if (!behind(screen)) return {};
  int drawn_first = screen.drawn_first(), drawn_last = screen.drawn_last();
  screen.forget_drawn_rows();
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
  ColourSet recoloured{};
  bool recolour = false;
  if (everything || screen.palette() != palette_) {
    for (std::size_t i = 0; i < 256; ++i) {
      const std::uint32_t p = pixel_of(screen.palette()[i], order_);
      if (everything || p != colours_[i]) {
        recoloured[i >> 6] |= std::uint64_t{1} << (i & 63);
        recolour = true;
      }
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
    row_colours_.assign(static_cast<std::size_t>(h), ColourSet{});
  }
  // Rows nobody drew on are as they were, unless their colours changed (the text modes'
  // picture is drawn anew from the cells: all of it is looked at).
  if (everything || recolour || mode != ScreenMode::graphics256) {
    drawn_first = 0;
    drawn_last = h;
  }
  drawn_first = std::max(drawn_first, 0);
  drawn_last = std::min(drawn_last, h);
  RowBand band{h, 0};
  if (drawn_last <= drawn_first) drawn_first = drawn_last = h;
  // Most of the times the screen is looked at, the game has drawn what was there already (a
  // figure put back in its place): one comparison of the rows drawn on tells.
  const std::size_t at = static_cast<std::size_t>(drawn_first) * row_bytes;
  const std::size_t span = static_cast<std::size_t>(drawn_last - drawn_first) * row_bytes;
  const bool same = !everything && !recolour && std::memcmp(indices + at, indices_.data() + at, span) == 0;
  for (int y = same ? h : drawn_first; y < drawn_last; ++y) {
    const std::uint8_t* in = indices + static_cast<std::size_t>(y) * row_bytes;
    std::uint8_t* kept = indices_.data() + static_cast<std::size_t>(y) * row_bytes;
    // A figure that moved changes a few columns of its rows: only those are converted, unless
    // the row's colours changed with the palette (then all of it is).
    const bool moved = std::memcmp(in, kept, row_bytes) != 0;
    auto [from, to] = moved ? differing_columns(in, kept, row_bytes) : std::pair<std::size_t, std::size_t>{0, 0};
    ColourSet& shown = row_colours_[static_cast<std::size_t>(y)];
    const bool recoloured_row = everything || (recolour && shares_any(shown, recoloured));
    if (!moved && !recoloured_row) continue;
    if (moved || everything) {
      std::memcpy(kept + from, in + from, to - from);
      shown = colours_of(in, row_bytes);
    }
    if (recoloured_row) from = 0, to = row_bytes;
    if (convert_row(in, y, from, to) || everything) {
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
