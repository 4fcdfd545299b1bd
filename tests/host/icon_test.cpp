// The icons the desktop and the page show: the game's own figure, blown up by whole numbers,
// crisp, on a transparent square.
#include "host/icon.hpp"

#include <gtest/gtest.h>

#include <cstdint>

#include "host/picture.hpp"
#include "platform/catalogue.hpp"
#include "platform/machine_time.hpp"
#include "platform/screen.hpp"

namespace qolt {
namespace {

// Checks each icon size pixel by pixel against the sprite it should come from. The test builds the
// catalogue on a screen of its own, trims the chosen sprite to the box of its non-zero pixels, and
// works out where that box lands when scaled and centred. Each icon pixel is then traced back to
// one sprite pixel and compared through the default palette.
struct Inked {
  int left, top, width, height;
};

Inked inked_box(const SpriteImage& s) {
  // Start values inside out, so the first inked pixel sets all four edges. The edges are
  // inclusive, hence the + 1 in the sizes; a blank sprite would give a negative width and height.
  int l = s.width(), t = s.height(), r = -1, b = -1;
  for (int y = 0; y < s.height(); ++y)
    for (int x = 0; x < s.width(); ++x)
      if (s.pixel(x, y) != 0) {
        l = std::min(l, x), r = std::max(r, x), t = std::min(t, y), b = std::max(b, y);
      }
  return {l, t, r - l + 1, b - t + 1};
}

TEST(FigureIcon, EachSizeIsTheFigureScaledByAWholeNumberOnATransparentSquare) {
  MachineTime time(0, 1.0);
  Screen screen(time);
  screen.set_mode(ScreenMode::graphics256);
  SpriteCatalogue catalogue;
  build_catalogue(screen, catalogue);
  struct Case {
    int size;
    SpriteId picture;  // the small sizes show the spare-life picture: head and shoulders
    int scale;
  };
  // Sizes 39 and 40 pin the switch from one picture to the other.
  const Case cases[] = {
      {16, SpriteId::life_icon, 1}, {32, SpriteId::life_icon, 2}, {39, SpriteId::life_icon, 2},
      {40, SpriteId::p1_right, 2},  {48, SpriteId::p1_right, 2},  {64, SpriteId::p1_right, 3},
      {128, SpriteId::p1_right, 6}, {192, SpriteId::p1_right, 9}, {256, SpriteId::p1_right, 12},
      {512, SpriteId::p1_right, 25},
  };
  const Palette& palette = default_palette();
  for (const Case& c : cases) {
    SCOPED_TRACE("size " + std::to_string(c.size));
    const RgbaImage icon = figure_icon(c.size);
    ASSERT_EQ(icon.width, c.size);
    ASSERT_EQ(icon.height, c.size);
    ASSERT_EQ(icon.rgba.size(), static_cast<std::size_t>(c.size * c.size * 4));
    const SpriteImage& s = catalogue[c.picture];
    const Inked ink = inked_box(s);
    // An odd remainder leaves the extra pixel at the right or bottom: 7 spare pixels split into 3
    // and 4.
    const int x0 = (c.size - ink.width * c.scale) / 2;
    const int y0 = (c.size - ink.height * c.scale) / 2;
    int wrong = 0;
    for (int y = 0; y < c.size; ++y) {
      for (int x = 0; x < c.size; ++x) {
        const std::uint8_t* px = &icon.rgba[(static_cast<std::size_t>(y) * c.size + x) * 4];
        const int sx = x - x0, sy = y - y0;
        std::uint8_t index = 0;
        // The sign tests come first because division rounds towards zero: at scale 2, sx = -1
        // would otherwise read column 0 of the box.
        if (sx >= 0 && sy >= 0 && sx < ink.width * c.scale && sy < ink.height * c.scale)
          index = s.pixel(ink.left + sx / c.scale, ink.top + sy / c.scale);
        // Where the index is 0 only alpha counts; the colour bytes there may hold anything.
        const bool same = index == 0 ? px[3] == 0
                                     : px[3] == 255 && px[0] == level_8bit(palette[index].r) &&
                                           px[1] == level_8bit(palette[index].g) && px[2] == level_8bit(palette[index].b);
        // Each mismatch is counted, but only the first three are printed.
        if (!same && ++wrong <= 3) ADD_FAILURE() << "pixel (" << x << ", " << y << ") is not the picture's";
      }
    }
    EXPECT_EQ(wrong, 0);
    // The largest whole scale: one more would not fit.
    EXPECT_GT(std::max(ink.width, ink.height) * (c.scale + 1), c.size);
  }
}

}  // namespace
}  // namespace qolt
