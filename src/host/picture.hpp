#pragma once
// The emulated screen as today's displays take it: 32-bit colour pixels through the current
// palette, kept up to date row by row, so that a host converts and hands over only the rows
// that changed. Shared by the window and the page.
#include <array>
#include <cstdint>
#include <vector>

#include "host/scaler.hpp"
#include "platform/screen.hpp"

namespace qolt {

// The 8-bit level shown for a 6-bit palette level: 0 stays 0 and 63 becomes 255.
constexpr std::uint8_t level_8bit(std::uint8_t level6) {
  return static_cast<std::uint8_t>((level6 << 2) | (level6 >> 4));
}

// How a colour pixel lies in its 32 bits.
enum class PixelOrder {
  xrgb,        // 0xFFRRGGBB as a number (SDL's ARGB8888)
  rgba_bytes,  // the bytes R, G, B, A in memory order (a canvas's ImageData)
};

// A set of the 256 palette colours, one bit each.
using ColourSet = std::array<std::uint64_t, 4>;

// A palette colour as a pixel of that order.
std::uint32_t pixel_of(const Rgb6& colour, PixelOrder order);

class Picture {
 public:
  // The pixels stay at one address for the picture's life (every picture of the screen's
  // modes fits): a frontend may keep the pointer it was handed.
  explicit Picture(PixelOrder order) : order_(order) {
    pixels_.reserve(static_cast<std::size_t>(Screen::widest_picture) * Screen::height);
  }

  // Brings the picture up to date with the screen and returns the rows that changed since the
  // last update (empty: the very same picture). The first update and a change of mode or size
  // convert everything; a palette change converts every row and tells those whose colours
  // changed; otherwise only rows whose palette indices changed are converted, and only the rows
  // the screen says were drawn on are looked at (it forgets them then: one picture follows a
  // screen).
  RowBand update(Screen& screen);

  // Whether the screen may have changed since the last update (a cheap test, no pixels read).
  bool behind(const Screen& screen) const {
    return !ready_ || screen.mode() != mode_ || screen.generation() != generation_ || screen.palette() != palette_;
  }

  // Forgets what was converted: the next update converts everything (for a screen put back
  // from a save state, whose count of drawing operations starts anew).
  void forget() { ready_ = false; }

  const std::uint32_t* pixels() const { return pixels_.data(); }
  const std::uint32_t* row(int y) const { return pixels_.data() + static_cast<std::size_t>(y) * width_; }
  // For drawing over a copy of the picture (the host's overlay).
  std::uint32_t* mutable_row(int y) { return pixels_.data() + static_cast<std::size_t>(y) * width_; }
  PixelOrder order() const { return order_; }
  int width() const { return width_; }
  int height() const { return height_; }
  // Every pixel shows black.
  bool all_black() const;

 private:
  // Converts columns [from, to) of row `y` of `indices` into the picture; true if any of
  // those pixels changed.
  bool convert_row(const std::uint8_t* indices, int y, std::size_t from, std::size_t to);
  // Converts the pixels of row `y` that show a colour of `recoloured`; true if any changed.
  bool recolour_row(const std::uint8_t* indices, int y, const ColourSet& recoloured);
  // Row y shows these colours (too).
  void note_colours(int y, const ColourSet& colours);

  PixelOrder order_;
  bool ready_ = false;
  int width_ = 0, height_ = 0;
  ScreenMode mode_ = ScreenMode::text;
  std::uint64_t generation_ = 0;
  Palette palette_{};
  std::uint32_t colours_[256] = {};
  std::vector<std::uint8_t> indices_;  // the palette indices last converted
  std::vector<ColourSet> row_colours_; // the colours each row of them shows, and maybe a few more
  // The columns of a row that show some colours, as runs of one colour, found when those
  // colours changed, kept until the row is drawn on.
  struct RecolourColumns {
    struct Run {
      std::uint16_t from;
      std::uint8_t length, colour;
    };
    bool known = false;
    ColourSet colours{};
    std::vector<Run> runs;
  };
  std::vector<RecolourColumns> recolour_columns_;
  // The rows that show each colour, and maybe a few more: the rows a colour's change reaches.
  std::array<RowSet, 256> rows_showing_{};
  std::vector<std::uint32_t> pixels_;
  IndexedImage text_picture_;          // the text modes' picture, drawn from their cells
};

}  // namespace qolt
