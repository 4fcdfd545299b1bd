// The 24 pictures built at start-up: boxes, ink, colours, the mirror, half-turn and colour
// relations between them, the POW block pixel for pixel, and a golden file per picture.
//
// Golden files: tests/platform/golden/<name>.txt, one line "<name> <w>x<h>" and then one row
// of the picture per line, each pixel two hex digits, ".." for black. After a deliberate change
// to a picture, rewrite them (from the build directory) with
//     QOLT_UPDATE_GOLDEN=1 ctest -R Catalogue
// and look at the diff (or at `qolt --dump-sprites DIR`) before keeping it.
#include "platform/catalogue.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <png.h>

#include "host/headless/sprite_dump.hpp"
#include "platform/catalogue_scripts.hpp"
#include "platform/draw.hpp"
#include "platform/machine_time.hpp"
#include "platform/screen.hpp"
#include "platform/sprite.hpp"
#include "support/temp_dir.hpp"

namespace qolt {
namespace {

using Colours = std::set<int>;

struct Ink {
  int x0, x1, y0, y1;
  bool operator==(const Ink&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Ink& k) {
  return os << "x " << k.x0 << "-" << k.x1 << ", y " << k.y0 << "-" << k.y1;
}

Ink ink_of(const SpriteImage& img) {
  Ink k{img.width(), -1, img.height(), -1};
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (img.pixel(x, y) != 0) k = {std::min(k.x0, x), std::max(k.x1, x), std::min(k.y0, y), std::max(k.y1, y)};
  return k;
}

Colours colours_of(const SpriteImage& img) {
  Colours c;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (img.pixel(x, y) != 0) c.insert(img.pixel(x, y));
  return c;
}

int count_of(const SpriteImage& img, int colour) {
  int n = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) n += img.pixel(x, y) == colour;
  return n;
}

// Pixel (x, y) of an image, 0 outside it: mirrored and turned pictures reach past the box.
int at(const SpriteImage& img, int x, int y) {
  if (x < 0 || y < 0 || x >= img.width() || y >= img.height()) return 0;
  return img.pixel(x, y);
}

// The catalogue, built once as start-up builds it.
const SpriteCatalogue& built() {
  struct Built {
    MachineTime time{0, 1.0};
    Screen screen{time};
    SpriteCatalogue catalogue;
    Built() {
      screen.set_mode(ScreenMode::graphics256);
      build_catalogue(screen, catalogue);
    }
  };
  static const Built b;
  return b.catalogue;
}
const SpriteImage& img(SpriteId id) { return built()[id]; }

// --- Boxes, ink, colours -----------------------------------------------------------------------

struct PictureCase {
  SpriteId id;
  int w, h;
  Ink ink;
  Colours colours;
};

const Colours enemy_colours{14, 2, 15, 42};  // and black, see the pupil below
const Colours pipe_colours{10, 48, 2, 120, 192};
const Colours pow_colours{24, 23, 255, 22, 21};

const std::vector<PictureCase> picture_cases{
    {SpriteId::fireball_1, 11, 11, {4, 10, 2, 9}, {4, 42, 15}},
    {SpriteId::fireball_2, 11, 11, {3, 10, 1, 8}, {4, 42, 15}},
    {SpriteId::fireball_3, 11, 11, {3, 10, 1, 8}, {4, 42, 15}},
    {SpriteId::fireball_4, 11, 11, {2, 10, 3, 10}, {4, 42, 15}},
    {SpriteId::enemy_a, 21, 21, {0, 15, 5, 16}, enemy_colours},
    {SpriteId::enemy_b, 21, 21, {4, 19, 5, 16}, enemy_colours},
    {SpriteId::enemy_c, 21, 21, {0, 15, 4, 15}, enemy_colours},
    {SpriteId::enemy_d, 21, 21, {4, 19, 4, 15}, enemy_colours},
    {SpriteId::enemy_flipped_a, 21, 21, {4, 19, 4, 15}, enemy_colours},
    {SpriteId::enemy_flipped_b, 21, 21, {1, 16, 4, 15}, enemy_colours},
    {SpriteId::pipe_left, 35, 11, {0, 34, 0, 9}, pipe_colours},
    {SpriteId::pipe_right, 35, 11, {0, 34, 0, 9}, pipe_colours},
    {SpriteId::pow_0, 17, 12, {0, 16, 0, 11}, pow_colours},
    {SpriteId::pow_1, 17, 12, {0, 16, 1, 11}, pow_colours},
    {SpriteId::pow_2, 17, 12, {0, 16, 1, 11}, pow_colours},
    {SpriteId::p1_left, 24, 26, {3, 16, 5, 24}, {4, 40, 112, 5, 65, 43, 42, 6, 17, 14, 15, 1, 2, 3, 192}},
    {SpriteId::p1_left_tall, 24, 29, {2, 16, 5, 23}, {4, 40, 112, 65, 43, 42, 6, 16, 17, 14, 15, 1, 2, 3}},
    {SpriteId::p1_right, 24, 26, {5, 18, 5, 24}, {4, 40, 112, 65, 43, 42, 6, 17, 14, 15, 1, 2, 3, 192}},
    {SpriteId::p1_right_tall, 24, 29, {5, 19, 5, 23}, {4, 40, 112, 5, 65, 43, 42, 6, 17, 14, 15, 1, 2, 3}},
    {SpriteId::life_icon, 24, 11, {5, 18, 0, 10}, {4, 40, 112, 65, 43, 42, 6, 17, 14, 15}},
    {SpriteId::p2_left, 24, 26, {3, 16, 5, 24}, {2, 47, 119, 65, 43, 42, 6, 17, 14, 15, 1, 3, 192}},
    {SpriteId::p2_left_tall, 24, 29, {2, 16, 5, 23}, {2, 47, 119, 65, 43, 42, 6, 16, 17, 14, 15, 1, 3}},
    {SpriteId::p2_right, 24, 26, {5, 18, 5, 24}, {2, 47, 119, 65, 43, 42, 6, 17, 14, 15, 1, 3, 192}},
    {SpriteId::p2_right_tall, 24, 29, {5, 19, 5, 23}, {2, 47, 119, 65, 43, 42, 6, 17, 14, 15, 1, 3}},
};

TEST(Catalogue, EveryPictureHasItsBoxInkAndColours) {
  ASSERT_EQ(picture_cases.size(), static_cast<std::size_t>(sprite_count));
  for (const PictureCase& c : picture_cases) {
    SCOPED_TRACE(std::string(sprite_name(c.id)));
    const SpriteImage& image = img(c.id);
    EXPECT_EQ(image.width(), c.w);
    EXPECT_EQ(image.height(), c.h);
    EXPECT_EQ(ink_of(image), c.ink);
    EXPECT_EQ(colours_of(image), c.colours);
  }
  // The enemy's pupil is black: 0 inside the white of its eye, not only background.
  for (int y : {7, 8}) {
    EXPECT_EQ(img(SpriteId::enemy_a).pixel(4, y), 0);
    EXPECT_EQ(img(SpriteId::enemy_a).pixel(3, y), 15);
    EXPECT_EQ(img(SpriteId::enemy_a).pixel(5, y), 15);
  }
}

TEST(Catalogue, EveryCaptureFitsItsBlock) {
  int largest = 0;
  for (int i = 0; i < sprite_count; ++i) {
    const auto id = static_cast<SpriteId>(i);
    SCOPED_TRACE(std::string(sprite_name(id)));
    const SpriteImage& image = img(id);
    const bool pow = id == SpriteId::pow_0 || id == SpriteId::pow_1 || id == SpriteId::pow_2;
    EXPECT_EQ(image.block_size(), pow ? 400u : 800u);
    const int used = 4 + image.width() * image.height();
    EXPECT_LE(used, static_cast<int>(image.block_size()));
    largest = std::max(largest, used);
  }
  EXPECT_EQ(largest, 700);
}

// The build runs in the game's order, with the clears and script counts each picture has.
TEST(Catalogue, StepsRunInTheGamesOrder) {
  struct Step {
    SpriteId id;
    int clears, scripts;
  };
  const std::vector<Step> want{
      {SpriteId::fireball_1, 1, 1},    {SpriteId::fireball_2, 1, 1},      {SpriteId::fireball_3, 1, 1},
      {SpriteId::fireball_4, 1, 1},    {SpriteId::enemy_a, 2, 2},         {SpriteId::enemy_b, 1, 2},
      {SpriteId::enemy_c, 1, 2},       {SpriteId::enemy_d, 1, 2},         {SpriteId::enemy_flipped_a, 1, 2},
      {SpriteId::enemy_flipped_b, 1, 2}, {SpriteId::pipe_left, 1, 1},     {SpriteId::pipe_right, 1, 1},
      {SpriteId::pow_0, 1, 1},         {SpriteId::pow_1, 1, 1},           {SpriteId::pow_2, 0, 1},
      {SpriteId::p1_left, 1, 3},       {SpriteId::p1_left_tall, 1, 4},    {SpriteId::p1_right, 1, 3},
      {SpriteId::p1_right_tall, 1, 3}, {SpriteId::life_icon, 0, 0},       {SpriteId::p2_left, 1, 3},
      {SpriteId::p2_left_tall, 1, 3},  {SpriteId::p2_right, 1, 3},        {SpriteId::p2_right_tall, 1, 2},
  };
  ASSERT_EQ(want.size(), build_steps.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(std::string(sprite_name(want[i].id)));
    EXPECT_EQ(build_steps[i].image, want[i].id);
    EXPECT_EQ(build_steps[i].clears, want[i].clears);
    EXPECT_EQ(build_steps[i].script_count, want[i].scripts);
    EXPECT_EQ(&build_step(want[i].id), &build_steps[i]);
  }
  // Enemy poses on their back are finished by the upright pose's second script, turned.
  EXPECT_EQ(build_step(SpriteId::enemy_flipped_a).scripts[1], build_step(SpriteId::enemy_a).scripts[1]);
  EXPECT_EQ(build_step(SpriteId::enemy_flipped_b).scripts[1], build_step(SpriteId::enemy_b).scripts[1]);
}

// --- The POW block, pixel for pixel --------------------------------------------------------------

TEST(Catalogue, PowPicturesArePixelForPixel) {
  // a = 24, b = 23, # = 255, c = 22, d = 21, . = 0
  const std::map<SpriteId, std::vector<std::string>> want{
      {SpriteId::pow_0,
       {".aaaaaaaaaaaaaaa.", "bbbbbbbbbbbbbbbbb", ".................", "###..###..#.....#",
        "#.#.#...#.#..#..#", "###.#...#.#..#..#", "#...#...#.#..#..#", "#...#...#.#..#..#",
        "#....###...##.###", ".................", "ccccccccccccccccc", ".ddddddddddddddd."}},
      {SpriteId::pow_1,
       {".................", ".aaaaaaaaaaaaaaa.", "bbbbbbbbbbbbbbbbb", ".................",
        "###..###..#.....#", "#.#.#...#.#..#..#", "###.#...#.#..#..#", "#...#...#.#..#..#",
        "#....###...##.##.", ".................", "ccccccccccccccccc", ".ddddddddddddddd."}},
      {SpriteId::pow_2,
       {".................", ".aaaaaaaaaaaaaaa.", "baaaaaaaaaaaaaaab", "bbbbbbbbbbbbbbbbb",
        "###..###..#.....#", "###.#####.#..#..#", "###.#...#.#..#..#", "#...#...#.#..#..#",
        "#....###...##.##.", ".................", "ccccccccccccccccc", ".ddddddddddddddd."}},
  };
  const std::map<char, int> colour{{'.', 0}, {'a', 24}, {'b', 23}, {'#', 255}, {'c', 22}, {'d', 21}};
  for (const auto& [id, rows] : want) {
    SCOPED_TRACE(std::string(sprite_name(id)));
    for (int y = 0; y < 12; ++y)
      for (int x = 0; x < 17; ++x)
        EXPECT_EQ(img(id).pixel(x, y), colour.at(rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)]))
            << "at (" << x << ", " << y << ")";
  }
}

// pow_2 keeps pow_1's corners and doubled letter strokes; after a clear its script alone would
// leave them black.
TEST(Catalogue, Pow2IsPaintedOverPow1) {
  EXPECT_EQ(img(SpriteId::pow_2).pixel(0, 2), 23);
  EXPECT_EQ(img(SpriteId::pow_2).pixel(16, 2), 23);
  MachineTime t(0, 1.0);
  Screen s(t);
  s.set_mode(ScreenMode::graphics256);
  draw(s, build_step(SpriteId::pow_2).scripts[0]);
  SpriteImage alone(400);
  capture(s, 0, 0, 16, 11, alone);
  EXPECT_EQ(alone.pixel(0, 2), 0);
  EXPECT_EQ(alone.pixel(16, 2), 0);
  // Wherever the two differ, it is pow_1 showing through.
  int differ = 0;
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 17; ++x) {
      if (alone.pixel(x, y) == img(SpriteId::pow_2).pixel(x, y)) continue;
      ++differ;
      EXPECT_EQ(alone.pixel(x, y), 0) << "at (" << x << ", " << y << ")";
      EXPECT_EQ(img(SpriteId::pow_2).pixel(x, y), img(SpriteId::pow_1).pixel(x, y)) << "at (" << x << ", " << y << ")";
    }
  EXPECT_GT(differ, 2);
}

// --- Mirrors, half turns and colour relations ----------------------------------------------------

// Pixel (x, y) of `image` is pixel (axis - x, y) of `source`, its colour passed through `recolour`,
// except at the listed points.
struct MirrorCase {
  SpriteId image, source;
  int axis;
  std::map<int, int> recolour;
  std::map<std::pair<int, int>, int> exceptions;
};

TEST(Catalogue, MirroredPicturesMatchPixelForPixel) {
  const std::vector<MirrorCase> cases{
      {SpriteId::enemy_b, SpriteId::enemy_a, 19, {}, {}},
      {SpriteId::enemy_d, SpriteId::enemy_c, 19, {}, {}},
      {SpriteId::pipe_right, SpriteId::pipe_left, 34, {}, {}},
      // facing right, the standing figure's cap shade is 112 where facing left has magenta
      {SpriteId::p1_right, SpriteId::p1_left, 21, {{5, 112}}, {}},
      // in the stride, hair and moustache 16 become 17, and the shirt fold turns magenta
      {SpriteId::p1_right_tall, SpriteId::p1_left_tall, 21, {{16, 17}}, {{{8, 16}, 5}, {{8, 17}, 5}}},
  };
  for (const MirrorCase& c : cases) {
    SCOPED_TRACE(std::string(sprite_name(c.image)) + " from " + std::string(sprite_name(c.source)));
    const SpriteImage& a = img(c.image);
    const SpriteImage& b = img(c.source);
    for (int y = 0; y < a.height(); ++y)
      for (int x = 0; x < a.width(); ++x) {
        int want = at(b, c.axis - x, y);
        if (auto r = c.recolour.find(want); r != c.recolour.end()) want = r->second;
        if (auto e = c.exceptions.find({x, y}); e != c.exceptions.end()) want = e->second;
        EXPECT_EQ(a.pixel(x, y), want) << "at (" << x << ", " << y << ")";
      }
    // the ink of the source lies wholly inside the mirrored box
    const Ink k = ink_of(b);
    EXPECT_GE(c.axis - k.x1, 0);
    EXPECT_LT(c.axis - k.x0, a.width());
  }
  // the exceptions are what they say: 8 magenta cap pixels, a shirt fold of shade 112
  EXPECT_EQ(count_of(img(SpriteId::p1_left), 5), 8);
  EXPECT_EQ(img(SpriteId::p1_left_tall).pixel(13, 16), 112);
  EXPECT_EQ(img(SpriteId::p1_left_tall).pixel(13, 17), 112);
  EXPECT_GT(count_of(img(SpriteId::p1_left_tall), 16), 0);
}

TEST(Catalogue, EnemiesOnTheirBackAreHalfTurns) {
  struct Case {
    SpriteId image, source;
    int cx2, cy2;  // (x, y) of image is (cx2 - x, cy2 - y) of source
  };
  for (const Case& c : {Case{SpriteId::enemy_flipped_a, SpriteId::enemy_a, 19, 20},
                        Case{SpriteId::enemy_flipped_b, SpriteId::enemy_b, 20, 20}}) {
    SCOPED_TRACE(std::string(sprite_name(c.image)));
    const SpriteImage& a = img(c.image);
    for (int y = 0; y < a.height(); ++y)
      for (int x = 0; x < a.width(); ++x)
        EXPECT_EQ(a.pixel(x, y), at(img(c.source), c.cx2 - x, c.cy2 - y)) << "at (" << x << ", " << y << ")";
  }
}

// The whole drawing of fireball_3 is fireball_1's turned by 180 degrees about (8, 5), also the
// strokes beyond the captured box.
TEST(Catalogue, ThirdFrameIsTheFirstTurnedAboutItsCentre) {
  auto drawing = [](SpriteId id) {
    MachineTime t(0, 1.0);
    Screen s(t);
    s.set_mode(ScreenMode::graphics256);
    draw(s, build_step(id).scripts[0]);
    return std::vector<std::uint8_t>(s.pixel_data(), s.pixel_data() + Screen::width * Screen::height);
  };
  const auto first = drawing(SpriteId::fireball_1);
  const auto third = drawing(SpriteId::fireball_3);
  auto px = [](const std::vector<std::uint8_t>& p, int x, int y) {
    return Screen::on_screen(x, y) ? p[static_cast<std::size_t>(y * Screen::width + x)] : 0;
  };
  int lit = 0;
  int first_right = 0;
  int third_right = 0;
  for (int y = 0; y < Screen::height; ++y)
    for (int x = 0; x < Screen::width; ++x) {
      EXPECT_EQ(px(third, x, y), px(first, 16 - x, 10 - y)) << "at (" << x << ", " << y << ")";
      lit += px(first, x, y) != 0;
      if (px(first, x, y)) first_right = std::max(first_right, x);
      if (px(third, x, y)) third_right = std::max(third_right, x);
    }
  EXPECT_GT(lit, 40);
  // both reach past the box's right edge, so the captured frames are cut there
  EXPECT_GT(first_right, 10);
  EXPECT_GT(third_right, 10);
}

TEST(Catalogue, PipeRightHasItsRimAtTheLeft) {
  const int rim[10] = {10, 10, 48, 48, 2, 2, 120, 120, 192, 192};
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 4; ++x) {
      EXPECT_EQ(img(SpriteId::pipe_right).pixel(x, y), rim[y]) << "at (" << x << ", " << y << ")";
      EXPECT_EQ(img(SpriteId::pipe_left).pixel(34 - x, y), rim[y]) << "at (" << 34 - x << ", " << y << ")";
    }
}

TEST(Catalogue, LifeIconIsTheHeadOfTheStridingFigure) {
  const SpriteImage& icon = img(SpriteId::life_icon);
  for (int y = 0; y < 11; ++y)
    for (int x = 0; x < 24; ++x)
      EXPECT_EQ(icon.pixel(x, y), img(SpriteId::p1_right_tall).pixel(x, y + 5)) << "at (" << x << ", " << y << ")";
}

TEST(Catalogue, PlayerTwoIsPlayerOneInGreen) {
  const std::map<int, int> green{{4, 2}, {40, 47}, {112, 119}, {5, 119}};
  struct Case {
    SpriteId p2, p1;
    std::map<std::pair<int, int>, int> exceptions;
  };
  const std::vector<Case> cases{
      {SpriteId::p2_left, SpriteId::p1_left, {}},
      {SpriteId::p2_left_tall, SpriteId::p1_left_tall, {{{11, 9}, 47}}},
      {SpriteId::p2_right, SpriteId::p1_right, {}},
      {SpriteId::p2_right_tall, SpriteId::p1_right_tall, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(sprite_name(c.p2)));
    const SpriteImage& a = img(c.p2);
    const SpriteImage& b = img(c.p1);
    ASSERT_EQ(a.width(), b.width());
    ASSERT_EQ(a.height(), b.height());
    for (int y = 0; y < a.height(); ++y)
      for (int x = 0; x < a.width(); ++x) {
        int want = b.pixel(x, y);
        if (auto g = green.find(want); g != green.end()) want = g->second;
        if (auto e = c.exceptions.find({x, y}); e != c.exceptions.end()) want = e->second;
        EXPECT_EQ(a.pixel(x, y), want) << "at (" << x << ", " << y << ")";
      }
  }
  EXPECT_EQ(img(SpriteId::p1_left_tall).pixel(11, 9), 16);
}

// Standing, the feet are together: the bottom row is one run of ink. In the stride the legs are
// apart: the bottom row has two feet with a gap of at least four pixels between them.
TEST(Catalogue, StandingFeetTogetherStrideLegsApart) {
  auto runs_in_bottom_row = [](const SpriteImage& image, int* widest_gap) {
    const int y = ink_of(image).y1;
    std::vector<std::pair<int, int>> runs;
    for (int x = 0; x < image.width(); ++x) {
      if (image.pixel(x, y) == 0) continue;
      if (!runs.empty() && runs.back().second == x - 1) {
        runs.back().second = x;
      } else {
        runs.push_back({x, x});
      }
    }
    *widest_gap = 0;
    for (std::size_t i = 1; i < runs.size(); ++i) *widest_gap = std::max(*widest_gap, runs[i].first - runs[i - 1].second - 1);
    return runs.size();
  };
  for (SpriteId id : {SpriteId::p1_left, SpriteId::p1_right, SpriteId::p2_left, SpriteId::p2_right}) {
    int gap = 0;
    EXPECT_EQ(runs_in_bottom_row(img(id), &gap), 1u) << sprite_name(id);
  }
  for (SpriteId id : {SpriteId::p1_left_tall, SpriteId::p1_right_tall, SpriteId::p2_left_tall, SpriteId::p2_right_tall}) {
    int gap = 0;
    EXPECT_EQ(runs_in_bottom_row(img(id), &gap), 2u) << sprite_name(id);
    EXPECT_GE(gap, 4) << sprite_name(id);
  }
}

// --- Golden files --------------------------------------------------------------------------------

std::string golden_text(SpriteId id, const SpriteImage& image) {
  static const char hex[] = "0123456789abcdef";
  std::ostringstream out;
  out << sprite_name(id) << ' ' << image.width() << 'x' << image.height() << '\n';
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const int v = image.pixel(x, y);
      if (x) out << ' ';
      if (v == 0) {
        out << "..";
      } else {
        out << hex[v >> 4] << hex[v & 15];
      }
    }
    out << '\n';
  }
  return out.str();
}

TEST(Catalogue, PicturesMatchTheirGoldenFiles) {
  const bool update = std::getenv("QOLT_UPDATE_GOLDEN") != nullptr && std::string(std::getenv("QOLT_UPDATE_GOLDEN")) == "1";
  for (int i = 0; i < sprite_count; ++i) {
    const auto id = static_cast<SpriteId>(i);
    const std::string path = std::string(QOLT_TEST_DIR) + "/platform/golden/" + std::string(sprite_name(id)) + ".txt";
    const std::string got = golden_text(id, img(id));
    if (update) {
      std::filesystem::create_directories(std::filesystem::path(path).parent_path());
      std::ofstream out(path, std::ios::binary);
      out << got;
      EXPECT_TRUE(out.flush()) << "cannot write " << path;
      continue;
    }
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << "missing golden file " << path << " (QOLT_UPDATE_GOLDEN=1 writes it)";
    std::stringstream want;
    want << in.rdbuf();
    if (want.str() == got) continue;
    // Name the first row that differs, with both versions of it.
    std::istringstream a(want.str()), b(got);
    std::string la, lb;
    int row = -1;
    while (std::getline(a, la) && std::getline(b, lb) && la == lb) ++row;
    ADD_FAILURE() << sprite_name(id) << " differs from " << path << " first at picture row " << row << "\n  golden: " << la
                  << "\n  built:  " << lb;
  }
}

// --- The PNG dump ----------------------------------------------------------------------------

// Reads an 8-bit indexed PNG: its size, palette and pixel indices. False if it is not one.
struct IndexedPng {
  int width = 0, height = 0;
  std::vector<png_color> palette;
  std::vector<std::uint8_t> pixels;
};
bool read_indexed_png(const std::string& path, IndexedPng& out) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  bool ok = false;
  if (setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, file);
    png_read_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_colorp colours = nullptr;
    int count = 0;
    if (png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE && png_get_bit_depth(png, info) == 8 &&
        png_get_PLTE(png, info, &colours, &count) != 0) {
      out.width = static_cast<int>(png_get_image_width(png, info));
      out.height = static_cast<int>(png_get_image_height(png, info));
      out.palette.assign(colours, colours + count);
      png_bytepp rows = png_get_rows(png, info);
      for (int y = 0; y < out.height; ++y) out.pixels.insert(out.pixels.end(), rows[y], rows[y] + out.width);
      ok = true;
    }
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
  return ok;
}

TEST(CatalogueDump, WritesEachPictureAsAnIndexedPngWithTheDefaultPalette) {
  const testing::TempDir folder("sprites-dump");
  const std::string dir = (folder / "nested").string();
  std::string error;
  ASSERT_TRUE(dump_sprites(dir, &error)) << error;
  for (int i = 0; i < sprite_count; ++i) {
    const auto id = static_cast<SpriteId>(i);
    const std::string path = dir + "/" + std::string(sprite_name(id)) + ".png";
    SCOPED_TRACE(path);
    IndexedPng png;
    ASSERT_TRUE(read_indexed_png(path, png));
    const SpriteImage& image = img(id);
    ASSERT_EQ(png.width, image.width());
    ASSERT_EQ(png.height, image.height());
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        ASSERT_EQ(png.pixels[static_cast<std::size_t>(y * png.width + x)], image.pixel(x, y)) << "at (" << x << ", " << y << ")";
    ASSERT_EQ(png.palette.size(), 256u);
    // dark red 4 and the skin colour 65, 6-bit levels scaled to 8 bits
    EXPECT_EQ(png.palette[4].red, 170);
    EXPECT_EQ(png.palette[4].green, 0);
    EXPECT_EQ(png.palette[65].red, 255);
    EXPECT_EQ(png.palette[65].green, 158);
    EXPECT_EQ(png.palette[65].blue, 125);
  }
}

TEST(CatalogueDump, ReportsADirectoryThatCannotBeMade) {
  const testing::TempDir folder("sprites-blocked");
  const std::string blocker = (folder / "not_a_dir").string();
  std::ofstream(blocker) << "x";
  std::string error;
  EXPECT_FALSE(dump_sprites(blocker + "/sub", &error));
  EXPECT_NE(error.find(blocker), std::string::npos) << error;
}

}  // namespace
}  // namespace qolt
