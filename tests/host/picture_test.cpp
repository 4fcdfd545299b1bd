// The picture the window and the page are handed: the screen through the palette, with the
// rows that changed since the last update.
#include <gtest/gtest.h>

#include "host/picture.hpp"
#include "platform/machine_time.hpp"
#include "platform/screen.hpp"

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
