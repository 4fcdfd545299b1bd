// Where the picture goes in a window or on a page, and how it is scaled crisply.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <cstdint>

#include "host/scaler.hpp"
#include "platform/costs.hpp"

namespace qolt {
namespace {

TEST(Scaling, PictureFillsTheWindowAt4To3WithBlackBars) {
  struct Case {
    int w, h;
    bool aspect;
    PictureRect expected;
  };
  const Case cases[] = {
      {960, 720, true, {0, 0, 960, 720}},      // --scale 3
      {960, 600, false, {0, 0, 960, 600}},     // --scale 3 --no-aspect
      {1920, 1080, true, {240, 0, 1440, 1080}},  // bars left and right
      {1000, 1000, true, {0, 125, 1000, 750}},   // bars above and below
      {1920, 1080, false, {96, 0, 1728, 1080}},
  };
  for (const Case& c : cases) {
    const PictureRect r = picture_rect(c.w, c.h, c.aspect);
    EXPECT_EQ(r.x, c.expected.x) << c.w << "x" << c.h;
    EXPECT_EQ(r.y, c.expected.y) << c.w << "x" << c.h;
    EXPECT_EQ(r.w, c.expected.w) << c.w << "x" << c.h;
    EXPECT_EQ(r.h, c.expected.h) << c.w << "x" << c.h;
  }
}

TEST(Scaling, PixelsStaySharpBlocksAndOnlySeamsBlend) {
  // Whole multiples: plain blocks.
  ScaleMap m = make_scale_map(320, 960);
  for (int x = 0; x < 960; ++x) {
    ASSERT_EQ(m.share[static_cast<std::size_t>(x)], 0) << x;
    ASSERT_EQ(m.first[static_cast<std::size_t>(x)], x / 3) << x;
  }
  // The 4:3 stretch, 200 rows to 720: every row is 3.6 rows tall, as sharp rows and the
  // parts of the blended rows on its seams; no two blended rows follow each other.
  m = make_scale_map(200, 720);
  std::vector<double> weight(200, 0.0);
  std::vector<int> sharp(200, 0);
  for (std::size_t y = 0; y < 720; ++y) {
    const auto a = static_cast<std::size_t>(m.first[y]);
    if (m.share[y] == 0) {
      ++sharp[a];
      weight[a] += 1.0;
      continue;
    }
    EXPECT_EQ(m.second[y], m.first[y] + 1) << y;
    EXPECT_EQ(m.share[y - 1], 0) << y;
    weight[a] += 1.0 - m.share[y] / 256.0;
    weight[a + 1] += m.share[y] / 256.0;
  }
  for (std::size_t r = 0; r < 200; ++r) {
    EXPECT_NEAR(weight[r], 3.6, 0.01) << r;
    EXPECT_GE(sharp[r], 2) << r;
  }

  // A picture of one white pixel on black: the block is white through, its seams grey.
  std::vector<std::uint32_t> src(4 * 4, 0xFF000000u);
  src[1 * 4 + 1] = 0xFFFFFFFFu;
  std::vector<std::uint32_t> dst(12 * 14, 0);
  PictureScaler scaler;
  scaler.scale(src.data(), 4, 4, dst.data(), 12, 12, 14);
  int white = 0, grey = 0;
  for (std::uint32_t p : dst) {
    EXPECT_EQ(p >> 24, 0xFFu);  // opaque
    if (p == 0xFFFFFFFFu) ++white;
    else if (p != 0xFF000000u) ++grey;
  }
  EXPECT_EQ(white, 3 * 3);  // 3 columns, and 3 of the 3.5 rows
  EXPECT_GT(grey, 0);
  EXPECT_LE(grey, 2 * 3);
}

TEST(Scaling, EveryWidthComesOutAsItsMapSays) {
  // Whole multiples across (each pixel repeated) and widths between them (seams blended), each
  // against the picture made pixel by pixel from the maps; then a change of one row.
  constexpr int sw = 7, sh = 5;
  std::vector<std::uint32_t> src(sw * sh);
  for (std::size_t i = 0; i < src.size(); ++i) src[i] = 0xFF000000u | static_cast<std::uint32_t>(i * 0x0B1D37u);
  for (const int dw : {7, 14, 21, 28, 35, 10, 23}) {
    const int dh = 9;
    const ScaleMap across = make_scale_map(sw, dw), down = make_scale_map(sh, dh);
    const auto mix = [](std::uint32_t a, std::uint32_t b, int share) {
      std::uint32_t out = 0;
      for (int shift = 0; shift < 32; shift += 8) {
        const std::uint32_t ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
        out |= (((ca * (256 - share) + cb * share) >> 8) & 0xFF) << shift;
      }
      return out;
    };
    const auto expected = [&](const std::vector<std::uint32_t>& s, int x, int y) {
      const auto xx = static_cast<std::size_t>(x), yy = static_cast<std::size_t>(y);
      const auto at = [&](int row) {
        const std::uint32_t* r = &s[static_cast<std::size_t>(row) * sw];
        return mix(r[across.first[xx]], r[across.second[xx]], across.share[xx]);
      };
      return mix(at(down.first[yy]), at(down.second[yy]), down.share[yy]);
    };
    std::vector<std::uint32_t> dst(static_cast<std::size_t>(dw * dh), 0);
    PictureScaler scaler;
    scaler.scale(src.data(), sw, sh, dst.data(), dw, dw, dh);
    std::vector<std::uint32_t> changed = src;
    changed[3 * sw + 2] ^= 0x00FFFFFFu;
    const RowBand band = scaler.scale(changed.data(), sw, sh, dst.data(), dw, dw, dh, 3, 4);
    EXPECT_FALSE(band.empty()) << dw;
    for (int y = 0; y < dh; ++y) {
      for (int x = 0; x < dw; ++x) {
        ASSERT_EQ(dst[static_cast<std::size_t>(y * dw + x)], expected(changed, x, y)) << dw << " wide, at " << x << "," << y;
      }
    }
  }
}

}  // namespace
}  // namespace qolt
