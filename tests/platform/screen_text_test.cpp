// The screen's modes, palette and text: the number printer, the item-fits rule, line ends and
// scrolling, and the refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "platform/errors.hpp"
#include "platform/screen.hpp"

namespace qolt {
namespace {

struct NumberCase {
  float value;
  const char* text;
};

// The rows pair up at the limits of each layout. 0.0000001 needs six zeros and one digit after the
// point, seven places, and stays plain; 0.00000015 needs six zeros and two digits, eight places,
// and gets an exponent.
TEST(NumberFormat, WritesSignDigitsAndTrailingSpace) {
  const NumberCase cases[] = {
      {0.0f, " 0 "},
      {1.0f, " 1 "},
      {-5.0f, "-5 "},
      {12.0f, " 12 "},
      {10000.0f, " 10000 "},
      {9999999.0f, " 9999999 "},
      {1.5f, " 1.5 "},
      {-1.5f, "-1.5 "},
      {123.4567f, " 123.4567 "},
      {0.25f, " .25 "},
      {0.1f, " .1 "},
      {-0.5f, "-.5 "},
      {0.0000001f, " .0000001 "},     // last digit exactly at the seventh place
      {0.00000015f, " 1.5E-07 "},     // one place further: E-notation
      {0.001234f, " .001234 "},
      {1e7f, " 1E+07 "},
      {12345678.0f, " 1.234568E+07 "},
      {70.99995f, " 70.99995 "},
      {86399.99f, " 86399.99 "},
      {1e-10f, " 1E-10 "},
      {3.4e38f, " 3.4E+38 "},
  };
  for (const auto& c : cases) EXPECT_EQ(format_number(c.value), c.text) << c.value;
}

// The printer's digits by another road: the C library's seven-digit rounding of the exact
// value, laid out by the same rules.
std::string printf_number(float value) {
  // The sign has a column of its own, a space when there is no minus. Negative zero is not below
  // 0.0f, so it takes the space too and comes out like plain zero.
  std::string out = value < 0.0f ? "-" : " ";
  // Float to double is exact, so the only rounding is the one done by snprintf below.
  const double magnitude = std::fabs(static_cast<double>(value));
  if (magnitude == 0.0) return out + "0 ";
  char buf[32];
  // One digit, the point, six digits, then the exponent: 12345678 gives "1.234568e+07".
  std::snprintf(buf, sizeof buf, "%.6e", magnitude);
  // Joins buf[0] to the six characters after the point, so "1.234568e+07" gives "1234568".
  std::string digits = std::string(1, buf[0]) + std::string(buf + 2, 6);
  // Index 8 holds the 'e', so the text from index 9 starts with the exponent's sign, which atoi
  // accepts: "+07" is 7 and "-03" is -3.
  const int exponent = std::atoi(buf + 9);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  // Counted after the trailing zeros are gone, because the layouts depend on the digits that are
  // left: 1.5 has two, 10000 has one.
  const int count = static_cast<int>(digits.size());
  // Exponents 0 to 6 mean one to seven whole digits, which are written without an exponent.
  if (exponent >= 0 && exponent < 7) {
    // Puts back the zeros of a whole number: 10000 is digit "1" with exponent 4, padded to five
    // characters. The max keeps the fraction digits of a longer number from being cut off.
    digits.resize(static_cast<std::size_t>(std::max(count, exponent + 1)), '0');
    // A point is needed only when digits remain after the whole part. 123.4567 has seven digits
    // and exponent 2, so the point goes in at index 3; 12 has two digits and exponent 1 and gets
    // none.
    if (count > exponent + 1) digits.insert(static_cast<std::size_t>(exponent + 1), ".");
    return out + digits + " ";
  }
  // Below 1 there is no zero before the point, and the leading zeros count towards the seven
  // places. 0.001234 has exponent -3: two zeros and four digits make six places, so it is written
  // " .001234 ".
  if (exponent < 0 && -exponent - 1 + count <= 7) return out + "." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits + " ";
  char exp[16];
  // Two exponent digits are enough for a float, whose decimal exponents run from -45 to 38.
  std::snprintf(exp, sizeof exp, "E%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
  // The point is written only if a digit follows it: "1E+07" but "1.234568E+07".
  return out + digits.substr(0, 1) + (count > 1 ? "." + digits.substr(1) : "") + exp + " ";
}

// Compares two independent roads to the same text over a wide spread of floats: random bit
// patterns, the neighbours of each layout border, and an even grid that contains exact ties.
TEST(NumberFormat, SameTextAsTheLibrarysSevenDigitRoundingForAnyNumber) {
  // The seed is fixed and the generator's sequence is set by the C++ standard, so a failing value
  // comes back on the next run.
  std::mt19937 random(11);
  std::vector<float> values;
  for (int i = 0; i < 200'000; ++i) {
    // Picking bits instead of values spreads the samples over both signs and the whole range of
    // exponents, tiny subnormal numbers included.
    const float v = std::bit_cast<float>(static_cast<std::uint32_t>(random()));
    // Some patterns are infinities or NaN. For these snprintf writes words, not digits, and
    // printf_number could not take them apart.
    if (std::isfinite(v)) values.push_back(v);
  }
  // Around the borders of the layouts: seven whole digits, the seventh place, ties of rounding.
  for (float edge : {9999999.0f, 9999999.5f, 10000000.0f, 0.0000001f, 0.00000015f, 0.9999999f, 1.0000005f, 0.5f}) {
    float v = edge;
    // Goes back 50 representable floats, so that the 100 values collected next lie on both sides
    // of the edge, with the edge itself among them.
    for (int i = 0; i < 50; ++i) v = std::nextafter(v, 0.0f);
    for (int i = 0; i < 100; ++i, v = std::nextafter(v, 1e30f)) values.insert(values.end(), {v, -v});
  }
  // An odd number of 64ths has six decimals ending in 5. Between 10 and 100 that makes eight
  // digits, so seven-digit rounding meets an exact tie: 653 / 64 is 10.203125.
  for (int i = -100'000; i <= 100'000; i += 7) values.push_back(static_cast<float>(i) / 64.0f);
  // ASSERT stops at the first mismatch instead of printing thousands, and hexfloat shows the exact
  // value, which a rounded decimal could hide.
  for (float v : values) ASSERT_EQ(format_number(v), printf_number(v)) << std::hexfloat << v;
}

// Each test gets a new clock and a new screen, already in the 256-colour mode. Tests of other
// modes switch from there, which matters where the result depends on the mode before.
class ScreenTest : public ::testing::Test {
 protected:
  // Declared before screen, which is built from it; members are constructed in the order of
  // declaration.
  MachineTime time{0, 1.0};
  Screen screen{time};
  void SetUp() override { screen.set_mode(ScreenMode::graphics256); }

  // True if the 8x8 cell shows exactly glyph `c` in `colour` on black.
  bool cell_shows(int row, int column, char c, int colour) const {
    // The cast keeps character codes above 127 from turning into negative indexes where char is
    // signed.
    const Glyph& g = glyph(static_cast<unsigned char>(c));
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) {
        // The top bit of a glyph row is its leftmost pixel. Unlit pixels must be 0, so remains of
        // an earlier drawing in the cell make the check fail.
        const int want = (g[static_cast<std::size_t>(y)] & (0x80 >> x)) ? colour : 0;
        // Rows and columns count from 1 and pixels from 0: row 3, column 36 starts at pixel (280,
        // 16).
        if (screen.pixel((column - 1) * 8 + x, (row - 1) * 8 + y) != want) return false;
      }
    }
    return true;
  }
};

TEST_F(ScreenTest, SetModeGivesBlackScreenDefaultPaletteAndHomeCursor) {
  // A pixel and a palette entry are changed first, so that the second set_mode has something to
  // undo.
  screen.set_pixel(5, 5, 9);
  screen.set_palette(255, 63);
  screen.set_mode(ScreenMode::graphics256);
  EXPECT_EQ(screen.pixel(5, 5), 0);
  EXPECT_EQ(screen.palette(), default_palette());
  EXPECT_EQ(screen.cursor_row(), 1);
  EXPECT_EQ(screen.cursor_column(), 1);
  EXPECT_EQ(screen.text_colour(), 15);
  EXPECT_EQ(screen.draw_state().pen_x, 160);
  EXPECT_EQ(screen.draw_state().pen_y, 100);
}

TEST_F(ScreenTest, DefaultPaletteHasPcColoursGreysWheelsAndBlackTop) {
  const Palette& p = default_palette();
  EXPECT_EQ(p[1], (Rgb6{0, 0, 42}));
  EXPECT_EQ(p[6], (Rgb6{42, 21, 0}));
  EXPECT_EQ(p[15], (Rgb6{63, 63, 63}));
  EXPECT_EQ(p[16], (Rgb6{0, 0, 0}));
  EXPECT_EQ(p[31], (Rgb6{63, 63, 63}));
  EXPECT_EQ(p[32], (Rgb6{0, 0, 63}));
  EXPECT_EQ(p[40], (Rgb6{63, 0, 0}));
  EXPECT_EQ(p[42], (Rgb6{63, 31, 0}));
  EXPECT_EQ(p[65], (Rgb6{63, 39, 31}));
  EXPECT_EQ(p[176], (Rgb6{0, 0, 16}));
  EXPECT_EQ(p[247], (Rgb6{11, 12, 16}));
  for (int i = 248; i < 256; ++i) EXPECT_EQ(p[static_cast<std::size_t>(i)], (Rgb6{0, 0, 0})) << i;
}

// The value holds one level in each byte, red lowest: 0x3F2010 is red 0x10, green 0x20 and blue
// 0x3F, while 63 alone is full red.
TEST_F(ScreenTest, PaletteValuesAreRedGreenBlueLevelsAndMinusOneLeavesTheEntry) {
  screen.set_palette(255, 63);
  EXPECT_EQ(screen.palette()[255], (Rgb6{63, 0, 0}));
  screen.set_palette(255, -1);
  EXPECT_EQ(screen.palette()[255], (Rgb6{63, 0, 0}));
  screen.set_palette(3, 0x3F2010);
  EXPECT_EQ(screen.palette()[3], (Rgb6{0x10, 0x20, 0x3F}));
  screen.clear_screen();
  EXPECT_EQ(screen.palette()[255], (Rgb6{63, 0, 0})) << "clearing keeps palette changes";
  screen.reset_palette();
  EXPECT_EQ(screen.palette()[255], (Rgb6{0, 0, 0}));
}

TEST_F(ScreenTest, OutOfRangeArgumentsAreRefused) {
  // Levels end at 63, so 64 is tried in the red, green and blue byte in turn, then a bit above the
  // three bytes. -2 shows that -1 is the only negative value with a meaning.
  const std::int64_t bad_values[] = {64, 0x40, 0x4000, 0x400000, 0x1000000, -2, 0x80};
  for (std::int64_t v : bad_values) EXPECT_THROW(screen.set_palette(0, v), IllegalFunctionCall) << v;
  EXPECT_THROW(screen.set_palette(256, 0), IllegalFunctionCall);
  EXPECT_THROW(screen.set_palette(-1, 0), IllegalFunctionCall);
  EXPECT_THROW(screen.locate(0, 1), IllegalFunctionCall);
  EXPECT_THROW(screen.locate(26, 1), IllegalFunctionCall);
  EXPECT_THROW(screen.locate(1, 41), IllegalFunctionCall);
  EXPECT_THROW(screen.locate(1, 0), IllegalFunctionCall);
  EXPECT_THROW(screen.set_text_colour(256), IllegalFunctionCall);
  EXPECT_THROW(screen.set_text_colours(15, 0), IllegalFunctionCall) << "no background in 256 colours";
  // The last row and column are still valid, one step inside the refused 26 and 41.
  EXPECT_NO_THROW(screen.locate(25, 40));
}

TEST_F(ScreenTest, CharacterOverDrawingLeavesBlackCellWithGlyph) {
  // The filled block reaches beyond the first cell, so the test sees both what the character wipes
  // out and what it must leave alone.
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) screen.set_pixel(x, y, 9);
  screen.set_text_colour(14);
  screen.print_text("A", false);
  EXPECT_TRUE(cell_shows(1, 1, 'A', 14));
  EXPECT_EQ(screen.pixel(8, 0), 9) << "the next cell is untouched";
  screen.locate(1, 1);
  screen.print_text(" ", false);
  EXPECT_TRUE(cell_shows(1, 1, ' ', 14)) << "a space erases the cell";
}

TEST_F(ScreenTest, PrintingPhaseNumberFillsColumnsAndMovesToNextRow) {
  screen.locate(1, 30);
  screen.print_text("P =", false);
  // "P =" takes columns 30 to 32 and " 12 " columns 33 to 36. The space after the equals sign is
  // the number's own sign column.
  screen.print_number(12, true);
  const char* expected = "P = 12 ";
  for (int i = 0; i < 7; ++i) EXPECT_TRUE(cell_shows(1, 30 + i, expected[i], 15)) << i;
  EXPECT_EQ(screen.cursor_row(), 2);
  EXPECT_EQ(screen.cursor_column(), 1);
}

// Cells are painted together and charged once only when no sync can fall among them: with a
// sync due within the text, whoever is told at the sync sees the cells come one by one.
TEST(ScreenText, WithASyncDueTheCellsArePaintedOneByOneAndTheEndIsTheSame) {
  // Stands in for whoever is told at a sync. It reads the screen in the middle of print_text and
  // notes how many cells are there already.
  struct Watcher : SyncHandler {
    Screen* screen = nullptr;
    std::vector<int> cells_seen;  // cells of row 1 painted at each sync
    Nanos on_sync(Nanos now) override {
      int cells = 0;
      for (int c = 0; c < 40; ++c) cells += screen->pixel(c * 8 + 1, 0) != 0;  // "H" and "I" light column 1
      cells_seen.push_back(cells);
      // Asks for the next sync shortly after this one. An interval longer than the time charged
      // for a cell could skip a count that the last loop looks for.
      return now + 10'000;
    }
  };
  // Each screen has its own clock, so the two end times can be compared as well as the pixels.
  MachineTime watched_time{0, 1.0}, quiet_time{0, 1.0};
  Screen watched{watched_time}, quiet{quiet_time};
  Watcher watcher;
  watcher.screen = &watched;
  for (Screen* s : {&watched, &quiet}) s->set_mode(ScreenMode::graphics256);
  // Set after the mode changes, so the syncs recorded start with the text and not with the setup.
  watched_time.set_sync_handler(&watcher, watched_time.now());
  for (Screen* s : {&watched, &quiet}) s->print_text("HIHIH", false);
  // The watcher is destroyed before the clock, being declared later, so the clock gives up its
  // pointer first.
  watched_time.set_sync_handler(nullptr, 0);
  EXPECT_EQ(std::memcmp(watched.pixel_data(), quiet.pixel_data(), Screen::width * Screen::height), 0);
  EXPECT_EQ(watched_time.now(), quiet_time.now());
  EXPECT_EQ(watched.cursor_column(), quiet.cursor_column());
  // Painting the five cells together would let the watcher see only 0 or 5; finding 1, 2, 3 and 4
  // as well proves they came singly.
  for (int n = 1; n <= 5; ++n)
    EXPECT_NE(std::find(watcher.cells_seen.begin(), watcher.cells_seen.end(), n), watcher.cells_seen.end()) << n;
}

TEST_F(ScreenTest, ItemThatDoesNotFitGoesToNextRowFirst) {
  screen.locate(3, 36);
  screen.print_number(10000, false);  // seven characters, five columns left
  EXPECT_EQ(screen.cursor_row(), 4);
  // The number's leading space fills column 1 of the new row, so its first digit is in column 2.
  EXPECT_TRUE(cell_shows(4, 2, '1', 15));
  screen.locate(5, 1);
  screen.print_text(std::string(45, 'x'), false);  // longer than a row but at column 1: wraps
  // Forty characters fill row 5 and the other five go to row 6, which leaves the cursor in column
  // 6.
  EXPECT_EQ(screen.cursor_row(), 6);
  EXPECT_EQ(screen.cursor_column(), 6);
}

TEST_F(ScreenTest, LineEndOnRows24And25ScrollsRows1To24Only) {
  screen.locate(2, 1);
  screen.print_text("B", false);
  screen.locate(25, 1);
  screen.print_text("Z", false);
  screen.locate(24, 1);
  // Printed last because its line end causes the scroll: Y goes from row 24 to 23 and B from row 2
  // to 1.
  screen.print_text("Y", true);
  EXPECT_EQ(screen.cursor_row(), 24);
  EXPECT_EQ(screen.cursor_column(), 1);
  EXPECT_TRUE(cell_shows(1, 1, 'B', 15)) << "row 2 moved up to row 1";
  EXPECT_TRUE(cell_shows(23, 1, 'Y', 15));
  EXPECT_TRUE(cell_shows(24, 1, ' ', 15)) << "row 24 is empty after the scroll";
  EXPECT_TRUE(cell_shows(25, 1, 'Z', 15)) << "row 25 never scrolls";
  screen.locate(25, 1);
  // An empty item with a line end on row 25 scrolls once more: Y goes up to row 22, Z stays, and
  // the cursor lands on row 24.
  screen.print_text("", true);
  EXPECT_EQ(screen.cursor_row(), 24);
  EXPECT_TRUE(cell_shows(25, 1, 'Z', 15));
  EXPECT_TRUE(cell_shows(22, 1, 'Y', 15));
}

TEST_F(ScreenTest, ClearScreenResetsPixelsCursorAndPenButNotTextColour) {
  screen.set_text_colour(4);
  screen.print_text("HI", false);
  screen.draw_state().pen_x = 3;
  screen.draw_state().turned = true;
  screen.clear_screen();
  EXPECT_EQ(screen.pixel(1, 1), 0);
  EXPECT_EQ(screen.cursor_column(), 1);
  EXPECT_EQ(screen.text_colour(), 4);
  EXPECT_EQ(screen.draw_state().pen_x, 160);
  EXPECT_FALSE(screen.draw_state().turned);
  EXPECT_EQ(screen.draw_state().colour, 4) << "the pen takes the text colour";
}

TEST_F(ScreenTest, TextModeIs80ColumnsOnlyAfterTheTwoColourMode) {
  screen.set_mode(ScreenMode::text);
  EXPECT_EQ(screen.text_columns(), 40) << "straight from 256 colours the text mode is 40 wide";
  screen.set_mode(ScreenMode::graphics256);
  screen.set_mode(ScreenMode::graphics2);
  screen.set_mode(ScreenMode::text);
  EXPECT_EQ(screen.text_columns(), 80);
  screen.set_text_colour(4);
  screen.print_text(" TRY", true);
  // cell counts rows and columns from 1, with the leading space in column 1, while text_lines
  // below is indexed from 0.
  EXPECT_EQ(screen.cell(1, 2).ch, 'T');
  EXPECT_EQ(screen.cell(1, 2).colour, 4);
  EXPECT_EQ(screen.text_lines()[0].substr(0, 4), " TRY");
  EXPECT_NO_THROW(screen.locate(1, 80));
  const IndexedImage shot = screen.snapshot();
  // Eighty columns of 8 pixels; the 25 rows of 8 give the 200 below.
  EXPECT_EQ(shot.width, 640);
  EXPECT_EQ(shot.height, 200);
}

}  // namespace
}  // namespace qolt
