/*
 * Checks how pictures are taken from the screen by capture and put back by place. Both work on a
 * SpriteImage, a block with a four-byte header (width in bits, then height, low byte first)
 * followed by one byte for each pixel. The tests paint a position-dependent pattern or build an
 * image by hand, make the call, and compare the pixels, the pen, the clock and the change counter.
 * Bad captures throw and leave the image alone, while a placement that does not fit on the screen
 * is passed over without an error.
 */
#include "platform/sprite.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "platform/draw.hpp"
#include "platform/errors.hpp"
#include "platform/screen.hpp"

namespace qolt {
namespace {

class SpriteTest : public ::testing::Test {
 protected:
  // The clock and the screen are constructed before this body runs, although they are declared at
  // the end of the class.
  SpriteTest() { screen.set_mode(ScreenMode::graphics256); }

  // A screen where every pixel tells where it is; value 0 appears too.
  void paint_pattern() {
    for (int y = 0; y < Screen::height; ++y)
      for (int x = 0; x < Screen::width; ++x) screen.set_pixel(x, y, pattern(x, y));
  }
  // One step right adds 7 and one step down adds 13, modulo 256, so a copy shifted by a single
  // pixel does not match. For example (99, 50) gives 1343, which is 63 in a byte.
  static std::uint8_t pattern(int x, int y) { return static_cast<std::uint8_t>((x * 7 + y * 13) & 0xFF); }

  // An image of w x h whose pixels are 1 + column + 16 * row, with a black pixel at its centre.
  static SpriteImage make_image(int w, int h) {
    // 800 bytes hold the largest picture used here: 24 x 29 pixels and the header take 700.
    SpriteImage img(800);
    auto& b = img.block();
    // The width is stored in bits, eight to a pixel, low byte first: 11 pixels give 88 and 0, 40
    // would give 64 and 1.
    b[0] = static_cast<std::uint8_t>((w * 8) & 0xFF);
    b[1] = static_cast<std::uint8_t>((w * 8) >> 8);
    b[2] = static_cast<std::uint8_t>(h);
    b[3] = 0;
    // The values wrap at 256, so a tall image can have more black pixels than its centre. At 11 x
    // 11 the highest is 171, and the centre is the only black one, which the counts of lit pixels
    // rely on.
    for (int j = 0; j < h; ++j)
      for (int i = 0; i < w; ++i) b[static_cast<std::size_t>(4 + j * w + i)] = static_cast<std::uint8_t>(1 + i + 16 * j);
    // Halves are rounded down: (5, 5) in an 11 x 11 image and (1, 1) in a 3 x 2 one.
    b[static_cast<std::size_t>(4 + (h / 2) * w + w / 2)] = 0;
    return img;
  }

  // Returns a copy, so a picture taken before a placement is not changed by it.
  std::vector<std::uint8_t> pixels() const {
    return {screen.pixel_data(), screen.pixel_data() + Screen::width * Screen::height};
  }
  int lit() const {
    int n = 0;
    for (auto p : pixels()) n += p != 0;
    return n;
  }

  MachineTime time{0, 1.0};
  Screen screen{time};
};

// --- Capture ----------------------------------------------------------------------------------

struct CaptureCase {
  // The corners as passed to capture, in either order; the next line has the rectangle expected
  // from them, with its top left corner first.
  int x1, y1, x2, y2;
  int left, top, w, h;
};

class SpriteCapture : public SpriteTest, public ::testing::WithParamInterface<CaptureCase> {};

TEST_P(SpriteCapture, TakesTheRectangleWithBothCornersIncluded) {
  const CaptureCase& c = GetParam();
  paint_pattern();
  SpriteImage img(800);
  // A filler other than zero, so that bytes capture writes can be told from those it leaves alone.
  std::fill(img.block().begin(), img.block().end(), std::uint8_t{0xAA});
  capture(screen, c.x1, c.y1, c.x2, c.y2, img);

  const auto& b = img.block();
  EXPECT_EQ(b[0] | (b[1] << 8), 8 * c.w);
  EXPECT_EQ(b[2] | (b[3] << 8), c.h);
  // ASSERT and not EXPECT: the pixel loops below depend on the size being right.
  ASSERT_EQ(img.width(), c.w);
  ASSERT_EQ(img.height(), c.h);
  for (int j = 0; j < c.h; ++j)
    for (int i = 0; i < c.w; ++i) ASSERT_EQ(img.pixel(i, j), pattern(c.left + i, c.top + j)) << i << "," << j;
  // The rest of the block is not touched.
  const std::size_t used = static_cast<std::size_t>(4 + c.w * c.h);
  // Starts right after the header and the pixels, at byte 125 for 11 x 11.
  for (std::size_t k = used; k < b.size(); ++k) ASSERT_EQ(b[k], 0xAA) << k;
  // The pen stands on the second corner.
  EXPECT_EQ(screen.draw_state().pen_x, c.x2);
  EXPECT_EQ(screen.draw_state().pen_y, c.y2);
  EXPECT_EQ(screen.draw_state().frac_x, 128);
  EXPECT_EQ(screen.draw_state().frac_y, 128);
}

// Both corners belong to the picture, so 296 to 319 is 24 columns and 171 to 199 is 29 rows.
INSTANTIATE_TEST_SUITE_P(Corners, SpriteCapture,
                         ::testing::Values(CaptureCase{0, 0, 10, 10, 0, 0, 11, 11},    // 125 bytes
                                           CaptureCase{10, 10, 0, 0, 0, 0, 11, 11},    // corners reversed
                                           CaptureCase{0, 15, 23, 5, 0, 5, 24, 11},    // the life icon's rows
                                           CaptureCase{0, 5, 23, 15, 0, 5, 24, 11},
                                           CaptureCase{319, 199, 296, 171, 296, 171, 24, 29},  // the largest
                                           CaptureCase{7, 9, 7, 9, 7, 9, 1, 1}));

TEST_F(SpriteTest, CaptureOfElevenByElevenFillsOneHundredTwentyFiveBytes) {
  SpriteImage img(800);
  capture(screen, 0, 0, 10, 10, img);
  EXPECT_EQ(img.block()[0], 88);
  EXPECT_EQ(img.block()[2], 11);
  EXPECT_EQ(4 + img.width() * img.height(), 125);
}

struct RefusedCapture {
  std::size_t block;
  int x1, y1, x2, y2;
};

class SpriteCaptureRefused : public SpriteTest, public ::testing::WithParamInterface<RefusedCapture> {};

// The block starts as zeros and the screen is painted, so a header or pixels written before the
// refusal would show up.
TEST_P(SpriteCaptureRefused, LeavesTheImageAsItWas) {
  const RefusedCapture& c = GetParam();
  paint_pattern();
  SpriteImage img(c.block);
  EXPECT_THROW(capture(screen, c.x1, c.y1, c.x2, c.y2, img), IllegalFunctionCall);
  for (auto byte : img.block()) ASSERT_EQ(byte, 0);
}

// The first three cases need more bytes than the block has: 24 x 29 takes 700 and 17 x 12 takes
// 208. The others go one pixel past an edge, the last of them with its corners reversed.
INSTANTIATE_TEST_SUITE_P(
    TooBigOrOffTheScreen, SpriteCaptureRefused,
    ::testing::Values(RefusedCapture{400, 0, 0, 23, 28},  // a 24x29 picture in a POW block's 400 bytes
                      RefusedCapture{207, 0, 0, 16, 11},  // 17x12 needs 208
                      RefusedCapture{800, 0, 0, 319, 199},
                      RefusedCapture{800, -1, 0, 5, 5}, RefusedCapture{800, 315, 0, 320, 5},
                      RefusedCapture{800, 0, 195, 5, 200}, RefusedCapture{800, 5, 5, 0, -1}));

// The counterpart of the refused 207-byte block: 4 + 17 * 12 is 208, so not one byte is left over.
TEST_F(SpriteTest, CaptureThatExactlyFillsItsBlockIsAccepted) {
  SpriteImage img(208);
  EXPECT_NO_THROW(capture(screen, 0, 0, 16, 11, img));
  EXPECT_EQ(img.width(), 17);
  EXPECT_EQ(img.height(), 12);
}

// --- Place ------------------------------------------------------------------------------------

TEST_F(SpriteTest, PlacedInTheBottomRightCornerFillsItExactly) {
  const SpriteImage img = make_image(11, 11);
  // 309 + 11 is 320 and 189 + 11 is 200, so the last column and row of the image meet those of the
  // screen.
  place(screen, 309, 189, img, PlaceMode::copy);
  for (int y = 0; y < Screen::height; ++y) {
    for (int x = 0; x < Screen::width; ++x) {
      const bool inside = x >= 309 && y >= 189;
      ASSERT_EQ(screen.pixel(x, y), inside ? img.pixel(x - 309, y - 189) : 0) << x << "," << y;
    }
  }
  EXPECT_EQ(lit(), 11 * 11 - 1);
  EXPECT_EQ(screen.draw_state().pen_x, 309);
  EXPECT_EQ(screen.draw_state().pen_y, 189);
}

struct RoundCase {
  float x, y;
  int px, py;
};

class SpritePlaceRounding : public SpriteTest, public ::testing::WithParamInterface<RoundCase> {};

// Halves go to the even neighbour: 40.5 becomes 40 but 41.5 becomes 42. -0.5 becomes 0, so a
// slightly negative position is still on the screen.
TEST_P(SpritePlaceRounding, GoesToTheNearestPixelWithHalvesToEven) {
  const RoundCase& c = GetParam();
  const SpriteImage img = make_image(3, 2);
  place(screen, c.x, c.y, img, PlaceMode::copy);
  EXPECT_EQ(screen.pixel(c.px, c.py), img.pixel(0, 0)) << c.x << "," << c.y;
  // Six pixels less the black one at (1, 1). A lower count would mean that part of the image was
  // lost.
  EXPECT_EQ(lit(), 5);
  EXPECT_EQ(screen.draw_state().pen_x, c.px);
  EXPECT_EQ(screen.draw_state().pen_y, c.py);
  EXPECT_EQ(screen.draw_state().frac_x, 128);
  EXPECT_EQ(screen.draw_state().frac_y, 128);
}

INSTANTIATE_TEST_SUITE_P(Halves, SpritePlaceRounding,
                         ::testing::Values(RoundCase{40.5f, 152.5f, 40, 152}, RoundCase{41.5f, 153.5f, 42, 154},
                                           RoundCase{40.49f, 152.51f, 40, 153}, RoundCase{0.5f, 1.5f, 0, 2},
                                           RoundCase{-0.5f, -0.25f, 0, 0}, RoundCase{316.5f, 197.5f, 316, 198},
                                           RoundCase{12.0f, 7.0f, 12, 7}));

TEST_F(SpriteTest, CopyWritesTheImagesBlackPixelsToo) {
  paint_pattern();
  const SpriteImage img = make_image(5, 5);
  place(screen, 100, 50, img, PlaceMode::copy);
  // The pattern has a nonzero value here, so a copy that skipped black pixels would leave it
  // showing.
  EXPECT_EQ(screen.pixel(102, 52), 0);  // the image's black centre
  EXPECT_EQ(screen.pixel(100, 50), img.pixel(0, 0));
  EXPECT_EQ(screen.pixel(99, 50), pattern(99, 50));
  // The image covers columns 100 to 104, so this is the first pixel to its right.
  EXPECT_EQ(screen.pixel(105, 54), pattern(105, 54));
}

TEST_F(SpriteTest, ExclusiveOrWithABlackImageChangesNothing) {
  paint_pattern();
  const auto before = pixels();
  SpriteImage blank(800);
  // Gives the image a valid 10 x 10 header; the fill below starts at byte 4 to keep it.
  capture(screen, 0, 0, 9, 9, blank);
  std::fill(blank.block().begin() + 4, blank.block().end(), std::uint8_t{0});
  place(screen, 50, 50, blank, PlaceMode::exclusive_or);
  EXPECT_EQ(pixels(), before);
}

TEST_F(SpriteTest, ExclusiveOrTwiceRestoresAndCopyThenExclusiveOrLeavesTheBoxBlack) {
  paint_pattern();
  const auto before = pixels();
  const SpriteImage img = make_image(24, 29);
  place(screen, 60.5f, 40, img, PlaceMode::exclusive_or);
  // Without this, a placement that did nothing would pass the restore check.
  EXPECT_NE(pixels(), before);
  place(screen, 60.5f, 40, img, PlaceMode::exclusive_or);
  EXPECT_EQ(pixels(), before);

  // The copy makes the screen equal to the image, and a value combined with itself by exclusive or
  // is 0, whatever was underneath.
  place(screen, 60, 40, img, PlaceMode::copy);
  place(screen, 60, 40, img, PlaceMode::exclusive_or);
  for (int y = 0; y < Screen::height; ++y) {
    for (int x = 0; x < Screen::width; ++x) {
      const bool inside = x >= 60 && x < 84 && y >= 40 && y < 69;
      ASSERT_EQ(screen.pixel(x, y), inside ? 0 : pattern(x, y)) << x << "," << y;
    }
  }
}

TEST_F(SpriteTest, CaptureThenPlaceElsewhereCopiesThePicture) {
  // Draws a box in colour 4 from (3, 3), five steps right and three down, then fills it with 9.
  // Both ends count, so the capture below is 6 x 4.
  draw(screen, "C4BM3,3R5D3L5U3BM4,4P9,4");
  SpriteImage img(800);
  capture(screen, 3, 3, 8, 6, img);
  place(screen, 200, 100, img, PlaceMode::copy);
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 6; ++i) ASSERT_EQ(screen.pixel(200 + i, 100 + j), screen.pixel(3 + i, 3 + j));
}

struct OffScreenCase {
  float x, y;
};

class SpritePlaceOffScreen : public SpriteTest, public ::testing::WithParamInterface<OffScreenCase> {};

// Unlike a bad capture, a box that is partly or wholly off the screen does not throw. It is not
// clipped either: no pixel is written in either mode, and the change counter stays the same.
TEST_P(SpritePlaceOffScreen, WritesNothing) {
  paint_pattern();
  const auto before = pixels();
  const SpriteImage img = make_image(11, 11);
  const auto gen = screen.generation();
  place(screen, GetParam().x, GetParam().y, img, PlaceMode::copy);
  place(screen, GetParam().x, GetParam().y, img, PlaceMode::exclusive_or);
  EXPECT_EQ(pixels(), before);
  EXPECT_EQ(screen.generation(), gen);
}

// The first rows miss by one pixel: 310 + 11 is 321 and 190 + 11 is 201. Rounding comes before the
// test, so -0.51 counts as -1 and 309.5 as 310. The last rows are values that must not reach a
// pixel index at all.
INSTANTIATE_TEST_SUITE_P(Boxes, SpritePlaceOffScreen,
                         ::testing::Values(OffScreenCase{310, 0}, OffScreenCase{0, 190}, OffScreenCase{-1, 0},
                                           OffScreenCase{0, -1}, OffScreenCase{-0.51f, 0}, OffScreenCase{309.5f, 0},
                                           OffScreenCase{1e9f, 5}, OffScreenCase{-1e9f, 5},
                                           OffScreenCase{std::numeric_limits<float>::quiet_NaN(), 5},
                                           OffScreenCase{std::numeric_limits<float>::infinity(), 5}));

TEST_F(SpriteTest, PlacementChargesItsPixelsAndMarksTheScreenChanged) {
  const SpriteImage img = make_image(24, 29);
  // Read just before the placement and used as a difference, since the setup may have moved the
  // clock already.
  const Nanos before = time.now();
  const auto gen = screen.generation();
  place(screen, 0, 0, img, PlaceMode::copy);
  // The charge is for each pixel of the box, 696 here, the black ones included.
  EXPECT_EQ(time.now() - before, 24 * 29 * time.costs().pixel);
  EXPECT_NE(screen.generation(), gen);
}

TEST_F(SpriteTest, RefusesOtherModesAndImagesLargerThanTheirBlock) {
  const SpriteImage img = make_image(4, 4);
  EXPECT_THROW(place(screen, 0, 0, img, static_cast<PlaceMode>(5)), IllegalFunctionCall);
  SpriteImage corrupt(20);
  // The header asks for 4 + 100 bytes, far more than the 20 that exist, so place has to compare
  // the two before it reads pixels.
  corrupt.block()[0] = 8 * 10;  // claims 10x10 in a 20-byte block
  corrupt.block()[2] = 10;
  EXPECT_THROW(place(screen, 0, 0, corrupt, PlaceMode::copy), IllegalFunctionCall);
  // Comes after the other refusals, which would otherwise be hidden by the refusal of text mode.
  screen.set_mode(ScreenMode::text);
  EXPECT_THROW(place(screen, 0, 0, img, PlaceMode::copy), IllegalFunctionCall);
  SpriteImage out(800);
  EXPECT_THROW(capture(screen, 0, 0, 1, 1, out), IllegalFunctionCall);
}

}  // namespace
}  // namespace qolt
