// The picture the window and the page are handed: the screen through the palette, with the
// rows that changed since the last update.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "host/picture.hpp"
#include "platform/machine_time.hpp"
#include "platform/screen.hpp"
#include "session/session.hpp"

namespace qolt {
namespace {

// A palette entry as the PC takes it: 0x00BBGGRR with 6-bit levels.
std::int64_t colour(int r, int g, int b) { return (b << 16) | (g << 8) | r; }

TEST(Picture, TellsOnlyTheRowsWhoseColoursChanged) {
  MachineTime time{0, 1.0};
  Screen screen(time);
  screen.set_mode(ScreenMode::graphics256);
  screen.set_palette(0, colour(0, 0, 0));
  screen.set_palette(4, colour(63, 32, 1));
  screen.set_palette(15, colour(63, 63, 63));
  screen.set_pixel(10, 20, 4);
  screen.set_pixel(300, 190, 15);
  screen.touch();

  Picture picture(PixelOrder::xrgb);
  RowBand band = picture.update(screen);
  EXPECT_EQ(band.first, 0);  // the first picture is all new
  EXPECT_EQ(band.last, Screen::height);
  EXPECT_EQ(picture.row(20)[10], 0xFFFF8204u);  // 6-bit levels to 8: (v << 2) | (v >> 4)
  EXPECT_EQ(picture.row(190)[300], 0xFFFFFFFFu);
  EXPECT_EQ(picture.row(20)[11], 0xFF000000u);
  EXPECT_FALSE(picture.all_black());

  EXPECT_TRUE(picture.update(screen).empty());  // the same picture
  screen.touch();
  EXPECT_TRUE(picture.update(screen).empty());  // drawn again, but the same pixels

  screen.set_pixel(5, 50, 15);
  screen.set_pixel(6, 70, 15);
  screen.touch();
  band = picture.update(screen);
  EXPECT_EQ(band.first, 50);
  EXPECT_EQ(band.last, 71);
  screen.set_pixel(Screen::width - 1, Screen::height - 1, 4);  // the very last pixel alone
  screen.touch();
  band = picture.update(screen);
  EXPECT_EQ(band.first, Screen::height - 1);
  EXPECT_EQ(band.last, Screen::height);
  screen.set_pixel(Screen::width - 1, Screen::height - 1, 0);
  screen.touch();
  EXPECT_EQ(picture.update(screen).first, Screen::height - 1);

  // A palette change: only the rows that show the changed colour.
  screen.set_palette(15, colour(0, 63, 0));
  band = picture.update(screen);
  EXPECT_EQ(band.first, 50);
  EXPECT_EQ(band.last, 191);
  EXPECT_EQ(picture.row(190)[300], 0xFF00FF00u);
  screen.set_palette(200, colour(1, 2, 3));  // a colour nobody shows
  EXPECT_TRUE(picture.update(screen).empty());
}

// Whatever is drawn and recoloured, the picture is the screen through the palette, and the
// band it tells holds every row whose pixels changed. The screen is told what was drawn as the
// game's operations tell it: a figure's box, a row, nothing for a palette entry; and the
// picture is looked at after one edit or after several.
TEST(Picture, StaysTheScreenThroughThePaletteOverManyEditsAndRecolourings) {
  MachineTime time{0, 1.0};
  Screen screen(time);
  screen.set_mode(ScreenMode::graphics256);
  Picture picture(PixelOrder::xrgb);
  picture.update(screen);
  std::vector<std::uint32_t> before(picture.pixels(), picture.pixels() + Screen::width * Screen::height);
  std::mt19937 random(7);
  const auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  for (int round = 0; round < 1500; ++round) {
    switch (pick(5)) {
      case 0:  // a figure: a block of a few columns, anywhere up to both edges
      case 1: {
        const int x0 = pick(Screen::width), y0 = pick(Screen::height), colour = pick(8);
        const int x1 = std::min(x0 + 1 + pick(24), Screen::width), y1 = std::min(y0 + 1 + pick(20), Screen::height);
        for (int y = y0; y < y1; ++y)
          for (int x = x0; x < x1; ++x) screen.set_pixel(x, y, static_cast<std::uint8_t>(colour));
        screen.touch_area(y0, y1, x0, x1);
        break;
      }
      case 2:  // one colour changed (a pulsing colour, again and again)
      case 3:
        screen.set_palette(pick(3) == 0 ? pick(8) : 5, colour(pick(64), pick(64), pick(64)));
        break;
      default: {  // a pixel put back as it was
        const int y = pick(Screen::height);
        screen.set_pixel(pick(Screen::width), y, screen.pixel(0, 0));
        screen.touch_rows(y, y + 1);
        break;
      }
    }
    if (pick(3) == 0) continue;  // more edits before the picture is looked at
    const RowBand band = picture.update(screen);
    for (int y = 0; y < Screen::height; ++y) {
      for (int x = 0; x < Screen::width; ++x) {
        const std::size_t i = static_cast<std::size_t>(y) * Screen::width + static_cast<std::size_t>(x);
        const std::uint32_t want = pixel_of(screen.palette()[screen.pixel(x, y)], PixelOrder::xrgb);
        ASSERT_EQ(picture.row(y)[x], want) << "round " << round << " at " << x << "," << y;
        if (before[i] != want) {
          ASSERT_TRUE(y >= band.first && y < band.last) << "round " << round << ": row " << y << " left out";
        }
        before[i] = want;
      }
    }
  }
}

// The game's own operations (its figures, the level's lines drawn over and over, its text, its
// pulsing colours) tell the screen what they drew: a picture brought up to date at every frame
// of the menu and of play stays the screen throughout.
TEST(Picture, FollowsTheGameFrameByFrame) {
  Session session(PcConfig{});
  Picture picture(PixelOrder::xrgb);
  constexpr Nanos frame = MachineTime::second / 60;
  std::uint32_t r = 99;
  const auto next = [&r] { return r = r * 1664525u + 1013904223u; };
  session.deliver(InputEvent::stick(75, 75));
  for (int f = 1; f <= 60 * 40; ++f) {
    const int second = f / 60, in_second = f % 60;
    if (in_second == 0 && second >= 4) {
      // Game A from the menu, then walking one way or the other and jumping.
      session.deliver(InputEvent::key_press(" "));
      session.deliver(InputEvent::stick(next() % 2 ? 130 : 20, 75));
    }
    if (in_second == 20) session.deliver(InputEvent::button_change(1, true));
    if (in_second == 35) session.deliver(InputEvent::button_change(1, false));
    ASSERT_EQ(session.advance_to(f * frame), Advance::reached);
    Screen& screen = session.pc().screen();
    picture.update(screen);
    for (int y = 0; y < Screen::height; ++y) {
      for (int x = 0; x < Screen::width; ++x) {
        ASSERT_EQ(picture.row(y)[x], pixel_of(screen.palette()[screen.pixel(x, y)], PixelOrder::xrgb))
            << "frame " << f << " at " << x << "," << y;
      }
    }
  }
  EXPECT_GT(session.world_updates(), 100u);  // the game was played, not only its menu
}

TEST(Picture, ThePagesByteOrderAndTheTextModesPicture) {
  MachineTime time{0, 1.0};
  Screen screen(time);
  screen.set_mode(ScreenMode::graphics256);
  screen.set_palette(1, colour(63, 0, 16));
  screen.set_pixel(0, 0, 1);
  screen.touch();
  Picture rgba(PixelOrder::rgba_bytes);
  rgba.update(screen);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(rgba.pixels());
  EXPECT_EQ(bytes[0], 255);  // R, G, B, A in memory
  EXPECT_EQ(bytes[1], 0);
  EXPECT_EQ(bytes[2], 65);
  EXPECT_EQ(bytes[3], 255);

  // Another mode is another picture, all of it new.
  screen.set_mode(ScreenMode::text);
  const RowBand band = rgba.update(screen);
  const IndexedImage text = screen.snapshot();
  EXPECT_EQ(rgba.width(), text.width);
  EXPECT_EQ(rgba.height(), text.height);
  EXPECT_EQ(band.first, 0);
  EXPECT_EQ(band.last, text.height);
}

}  // namespace
}  // namespace qolt
