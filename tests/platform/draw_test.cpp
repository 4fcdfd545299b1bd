#include "platform/draw.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "platform/errors.hpp"
#include "platform/screen.hpp"

namespace qolt {
namespace {

struct Px {
  int x, y;
  auto operator<=>(const Px&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Px& p) { return os << "(" << p.x << "," << p.y << ")"; }

class DrawTest : public ::testing::Test {
 protected:
  DrawTest() { screen.set_mode(ScreenMode::graphics256); }

  // Every pixel that is not black.
  std::set<Px> lit() const {
    std::set<Px> out;
    for (int y = 0; y < Screen::height; ++y)
      for (int x = 0; x < Screen::width; ++x)
        if (screen.pixel(x, y) != 0) out.insert({x, y});
    return out;
  }
  int count(std::uint8_t colour) const {
    int n = 0;
    for (int y = 0; y < Screen::height; ++y)
      for (int x = 0; x < Screen::width; ++x) n += screen.pixel(x, y) == colour;
    return n;
  }
  Px pen() const { return {screen.draw_state().pen_x, screen.draw_state().pen_y}; }
  std::pair<int, int> fractions() const { return {screen.draw_state().frac_x, screen.draw_state().frac_y}; }

  MachineTime time{0, 1.0};
  Screen screen{time};
};

std::set<Px> row(int y, int x0, int x1) {
  std::set<Px> s;
  for (int x = x0; x <= x1; ++x) s.insert({x, y});
  return s;
}
std::set<Px> column(int x, int y0, int y1) {
  std::set<Px> s;
  for (int y = y0; y <= y1; ++y) s.insert({x, y});
  return s;
}

// --- Moves, numbers and reading rules: what a script paints and where the pen ends -----------

struct MoveCase {
  const char* script;
  std::set<Px> painted;
  Px pen;
};

class DrawMoves : public DrawTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(DrawMoves, PaintsThesePixelsAndLeavesThePenThere) {
  const MoveCase& c = GetParam();
  draw(screen, c.script);
  EXPECT_EQ(lit(), c.painted) << c.script;
  EXPECT_EQ(pen(), c.pen) << c.script;
  EXPECT_EQ(count(15), static_cast<int>(c.painted.size())) << "lines use the text colour after a clear";
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, DrawMoves,
    ::testing::Values(
        MoveCase{"", {}, {160, 100}},
        MoveCase{" \t ", {}, {160, 100}},
        MoveCase{"BM0,0R3", row(0, 0, 3), {3, 0}},
        MoveCase{"BM10,10R0", {{10, 10}}, {10, 10}},
        MoveCase{"BM10,10R", row(10, 10, 11), {11, 10}},
        MoveCase{"BM5 ,5", {}, {5, 5}},
        MoveCase{"BM10,10U2", column(10, 8, 10), {10, 8}},
        MoveCase{"BM10,10D2", column(10, 10, 12), {10, 12}},
        MoveCase{"BM10,10L2", row(10, 8, 10), {8, 10}},
        MoveCase{"BM10,10E2", {{10, 10}, {11, 9}, {12, 8}}, {12, 8}},
        MoveCase{"BM10,10F2", {{10, 10}, {11, 11}, {12, 12}}, {12, 12}},
        MoveCase{"BM10,10G2", {{10, 10}, {9, 11}, {8, 12}}, {8, 12}},
        MoveCase{"BM10,10H2", {{10, 10}, {9, 9}, {8, 8}}, {8, 8}},
        // Relative M: the plus sign of x makes it relative; the line steps at a quarter pixel.
        MoveCase{"BM10,10M+3,-2", {{10, 10}, {11, 9}, {12, 8}, {13, 8}}, {13, 8}},
        // The ends are ordered left to right before stepping, so the reverse line differs.
        MoveCase{"BM10,10M-3,2", {{7, 12}, {8, 11}, {9, 10}, {10, 10}}, {7, 12}},
        MoveCase{"BM10,10M +3,-2", {{10, 10}, {11, 9}, {12, 8}, {13, 8}}, {13, 8}},
        // Only x's sign decides: a signed y alone is still an absolute move.
        MoveCase{"BM10,10BM4,+2", {}, {4, 2}},
        MoveCase{"BM10,10BM+-3,2", {}, {7, 12}},
        // No digits before the comma: x is 0, an absolute move.
        MoveCase{"BM10,10M,5", {{10, 10}, {9, 10}, {8, 9}, {7, 9}, {6, 8}, {5, 8}, {4, 7}, {3, 7}, {2, 6},
                               {1, 6}, {0, 5}},
                 {0, 5}},
        // A line running off the left edge: only the pixels on the screen.
        MoveCase{"BM3,0L4", row(0, 0, 3), {-1, 0}},
        MoveCase{"BM0,0BM-5,-5R3", {}, {-2, -5}},
        // The pen stands off the screen and later moves continue from there.
        MoveCase{"BM318,5R5BL4R0", row(5, 318, 319), {319, 5}},
        MoveCase{"BM5,198D5BU4D0", column(5, 198, 199), {5, 199}},
        // Lower case, blanks and tabs anywhere, even between digits.
        MoveCase{"bm2,3r2", row(3, 2, 4), {4, 3}},
        MoveCase{"B M 1 0 , 2 0 R 1", row(20, 10, 11), {11, 20}},
        MoveCase{"BM\t4,4\tR\t1", row(4, 4, 5), {5, 4}},
        // Signs: "-" negates what follows, "+" does nothing, no digits read as 0.
        MoveCase{"BM10,10R-2", row(10, 8, 10), {8, 10}},
        MoveCase{"BM10,10R--2", row(10, 10, 12), {12, 10}},
        MoveCase{"BM10,10R+-+2", row(10, 8, 10), {8, 10}},
        MoveCase{"BM10,10R-U", column(10, 9, 10), {10, 9}},
        // A ";" after a number is swallowed.
        MoveCase{"BM10,10;R2;U1", {{10, 10}, {11, 10}, {12, 10}, {12, 9}}, {12, 9}},
        // A five-digit number is fine at the very end of the script.
        MoveCase{"BM10,10BD00005", {}, {10, 15}},
        // N draws but leaves the pen; B moves without drawing; both act on one move only.
        MoveCase{"BM10,10NR2D1", {{10, 10}, {11, 10}, {12, 10}, {10, 11}}, {10, 11}},
        MoveCase{"BM10,10BNR5R1", row(10, 10, 11), {11, 10}},
        MoveCase{"BM10,10NBR5R1", row(10, 10, 11), {11, 10}},
        // The prefixes survive C, P and TA: they wait for the next move.
        MoveCase{"BM10,10BC15U", {}, {10, 9}},
        MoveCase{"BM10,10BP0,0U", {}, {10, 9}},
        MoveCase{"BM10,10BTA0U", {}, {10, 9}},
        MoveCase{"BM10,10NC15BU3", {}, {10, 10}},
        // Wrap-around of 16-bit moves: R by 65535 is L by 1.
        MoveCase{"BM10,10R65535", row(10, 9, 10), {9, 10}},
        // A number without digits after TA is a turn of 0, and the next letter is a command.
        MoveCase{"BM10,10TAU", column(10, 9, 10), {10, 9}}));

// --- The drawing colour -----------------------------------------------------------------------

struct ColourCase {
  const char* script;
  int colour;
};

class DrawColour : public DrawTest, public ::testing::WithParamInterface<ColourCase> {};

TEST_P(DrawColour, SetsTheLowEightBitsOfTheNumber) {
  draw(screen, std::string(GetParam().script) + "BM1,1R0");
  EXPECT_EQ(screen.draw_state().colour, GetParam().colour) << GetParam().script;
  EXPECT_EQ(screen.pixel(1, 1), GetParam().colour);
}

INSTANTIATE_TEST_SUITE_P(Numbers, DrawColour,
                         ::testing::Values(ColourCase{"C4", 4}, ColourCase{"C 1 76", 176}, ColourCase{"c254", 254},
                                           ColourCase{"C300", 44}, ColourCase{"C-1", 255}, ColourCase{"C;", 0},
                                           ColourCase{"C+7", 7}));

TEST_F(DrawTest, ColourPenAndPrefixesCarryOverButPrefixesAreDroppedAtTheNextScript) {
  // The player pictures end one script with "br2C1" and go on with " G2" in colour 1.
  draw(screen, "BM10,10br2C1");
  draw(screen, " G2");
  EXPECT_EQ(lit(), (std::set<Px>{{12, 10}, {11, 11}, {10, 12}}));
  EXPECT_EQ(screen.pixel(11, 11), 1);
  // A script ending on a prefix: the next script starts without it.
  draw(screen, "BM30,30B");
  draw(screen, "R1");
  EXPECT_EQ(screen.pixel(30, 30), 1);
  EXPECT_EQ(screen.pixel(31, 30), 1);
  draw(screen, "BM40,40N");
  draw(screen, "R1");
  EXPECT_EQ(pen(), (Px{41, 40}));
}

TEST_F(DrawTest, ClearResetsPenColourTurnAndScale) {
  draw(screen, "C3S8TA90BM20,20R5");
  screen.set_text_colour(7);
  screen.clear_screen();
  EXPECT_EQ(pen(), (Px{160, 100}));
  draw(screen, "R2");
  EXPECT_EQ(lit(), row(100, 160, 162));
  EXPECT_EQ(screen.pixel(161, 100), 7);
  EXPECT_EQ(fractions(), (std::pair{128, 128}));
}

// --- Turns ------------------------------------------------------------------------------------

struct TurnCase {
  const char* script;
  std::set<Px> painted;
  Px pen;
  std::pair<int, int> fractions;
};

class DrawTurn : public DrawTest, public ::testing::WithParamInterface<TurnCase> {};

TEST_P(DrawTurn, MovesInSixteenthsOfAPixelTurnedAndAspectCorrected) {
  const TurnCase& c = GetParam();
  draw(screen, c.script);
  EXPECT_EQ(lit(), c.painted) << c.script;
  EXPECT_EQ(pen(), c.pen) << c.script;
  EXPECT_EQ(fractions(), c.fractions) << c.script;
}

INSTANTIATE_TEST_SUITE_P(
    Angles, DrawTurn,
    ::testing::Values(
        // Half a turn reverses every move exactly.
        TurnCase{"BM10,10TA180R4", row(10, 6, 10), {6, 10}, {128, 128}},
        TurnCase{"BM10,10TA-180D2", column(10, 8, 10), {10, 8}, {128, 128}},
        // A quarter turn: R 1 goes up by 213/256, U 1 left by 308/256.
        TurnCase{"BM10,10TA90R1", column(10, 9, 10), {10, 9}, {128, 171}},
        TurnCase{"BM10,10A1R1", column(10, 9, 10), {10, 9}, {128, 171}},
        TurnCase{"BM10,10TA90U1", row(10, 9, 10), {9, 10}, {76, 128}},
        // The fractions add up: three R 1 after a quarter turn climb 639/256.
        TurnCase{"BM10,10TA90R1R1R1", column(10, 8, 10), {10, 8}, {128, 1}},
        // The exact position is floored: just above row 0 is row -1.
        TurnCase{"BM0,0TA90R1", {{0, 0}}, {0, -1}, {128, 171}},
        TurnCase{"BM0,10TA90U1", {{0, 10}}, {-1, 10}, {76, 128}},
        // Three quarters the other way, -90 the same as 270.
        TurnCase{"BM10,10TA-90R1", column(10, 10, 11), {10, 11}, {128, 85}},
        TurnCase{"BM10,10TA270R1", column(10, 10, 11), {10, 11}, {128, 85}},
        TurnCase{"BM10,10A3R1", column(10, 10, 11), {10, 11}, {128, 85}},
        // A turn of 0 (also A0) is the plain move.
        TurnCase{"BM10,10TA0R3", row(10, 10, 13), {13, 10}, {128, 128}},
        TurnCase{"BM10,10A0R3", row(10, 10, 13), {13, 10}, {128, 128}},
        // Offsets whose y part is an exact half of 1/256 round to the even value: 30 degrees
        // gives y = -106.5/256 for R 1 and +106.5/256 for L 1.
        TurnCase{"BM10,10TA30R1", row(10, 10, 11), {11, 10}, {94, 22}},
        TurnCase{"BM10,10TA30L1", row(10, 9, 10), {9, 10}, {162, 234}},
        // An absolute move puts the pen in the middle of its pixel, and is not turned.
        TurnCase{"BM10,10TA30R1BM20,20", row(10, 10, 11), {20, 20}, {128, 128}},
        // Scale first, then turn.
        TurnCase{"S8TA180BM10,10R1", row(10, 8, 10), {8, 10}, {128, 128}}));

TEST_F(DrawTest, TurnStaysForLaterScriptsUntilAClear) {
  draw(screen, "BM10,10TA180R4");
  draw(screen, "BM20,20R2");  // begins with an absolute move: still turned
  EXPECT_EQ(screen.pixel(18, 20), 15);
  EXPECT_EQ(screen.pixel(21, 20), 0);
  screen.clear_screen();
  draw(screen, "BM20,20R2");
  EXPECT_EQ(lit(), row(20, 20, 22));
}

TEST_F(DrawTest, TurnAnglesUpToAFullTurnEitherWayAreAccepted) {
  for (const char* script : {"TA360", "TA-360", "TA0", "TA-0", "A2"}) {
    EXPECT_NO_THROW(draw(screen, script)) << script;
  }
  // A full turn is not exactly the identity (the degree is single precision) but a short move
  // stays on its pixels.
  draw(screen, "TA360BM10,10R3");
  EXPECT_EQ(lit(), row(10, 10, 13));
}

// --- Scale ------------------------------------------------------------------------------------

struct ScaleCase {
  const char* script;
  std::set<Px> painted;
  Px pen;
};

class DrawScale : public DrawTest, public ::testing::WithParamInterface<ScaleCase> {};

TEST_P(DrawScale, MultipliesRelativeMovesInQuarterUnits) {
  draw(screen, GetParam().script);
  EXPECT_EQ(lit(), GetParam().painted) << GetParam().script;
  EXPECT_EQ(pen(), GetParam().pen) << GetParam().script;
}

INSTANTIATE_TEST_SUITE_P(
    Factors, DrawScale,
    ::testing::Values(ScaleCase{"S8BM10,10R2", row(10, 10, 14), {14, 10}},
                      ScaleCase{"S4BM10,10R2", row(10, 10, 12), {12, 10}},
                      // 3 x 2 / 4 = 1.5, truncated toward zero in both directions.
                      ScaleCase{"S2BM10,10R3", row(10, 10, 11), {11, 10}},
                      ScaleCase{"S2BM10,10L3", row(10, 9, 10), {9, 10}},
                      ScaleCase{"S1BM10,10R3", {{10, 10}}, {10, 10}},
                      // Relative M is scaled, absolute M is not.
                      ScaleCase{"S8BM10,10M+1,1", {{10, 10}, {11, 11}, {12, 12}}, {12, 12}},
                      ScaleCase{"S8BM10,10", {}, {10, 10}}));

TEST_F(DrawTest, ScaleCarriesOverToTheNextScript) {
  draw(screen, "S8");
  draw(screen, "BM10,10R1");
  EXPECT_EQ(pen(), (Px{12, 10}));
}

// --- The line rule ----------------------------------------------------------------------------

struct LineCase {
  Px from, to;
  std::set<Px> painted;
};

class DrawLine : public DrawTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(DrawLine, StepsAsSoonAsTheLineIsAQuarterPixelPast) {
  const LineCase& c = GetParam();
  // The start is reached by a relative move from (0, 0) so that it may lie off the screen.
  draw(screen, "BM0,0BM+" + std::to_string(c.from.x) + "," + std::to_string(c.from.y) + "M" +
                   std::to_string(c.to.x) + "," + std::to_string(c.to.y));
  EXPECT_EQ(lit(), c.painted) << c.from << " to " << c.to;
}

INSTANTIATE_TEST_SUITE_P(
    Slopes, DrawLine,
    ::testing::Values(
        // A quarter of a row after one column: already on the next row.
        LineCase{{0, 0}, {4, 1}, {{0, 0}, {1, 1}, {2, 1}, {3, 1}, {4, 1}}},
        LineCase{{4, 1}, {0, 0}, {{0, 0}, {1, 1}, {2, 1}, {3, 1}, {4, 1}}},
        LineCase{{0, 0}, {5, 1}, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}, {5, 1}}},
        LineCase{{0, 10}, {4, 9}, {{0, 10}, {1, 9}, {2, 9}, {3, 9}, {4, 9}}},
        LineCase{{0, 0}, {1, 4}, {{0, 0}, {1, 1}, {1, 2}, {1, 3}, {1, 4}}},
        LineCase{{1, 4}, {0, 0}, {{0, 0}, {1, 1}, {1, 2}, {1, 3}, {1, 4}}},
        LineCase{{5, 0}, {4, 5}, {{4, 5}, {4, 4}, {5, 3}, {5, 2}, {5, 1}, {5, 0}}},
        LineCase{{0, 0}, {3, 3}, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
        LineCase{{0, 3}, {3, 0}, {{0, 3}, {1, 2}, {2, 1}, {3, 0}}},
        LineCase{{2, 2}, {2, 2}, {{2, 2}}},
        // Vertical and horizontal lines across the edges keep only their pixels on the screen.
        LineCase{{319, 197}, {319, 203}, {{319, 197}, {319, 198}, {319, 199}}},
        LineCase{{317, 199}, {400, 199}, {{317, 199}, {318, 199}, {319, 199}}},
        LineCase{{-3, -1}, {0, 2}, {{0, 2}}}));

// Every slope in a small range against the closed form: the pixel in step k lies
// floor(k * minor / major + 3/4) along the minor axis.
TEST_F(DrawTest, SlopedLinesMatchTheQuarterPixelRule) {
  for (int dx = -9; dx <= 9; ++dx) {
    for (int dy = -9; dy <= 9; ++dy) {
      screen.clear_screen();
      const int x0 = 50, y0 = 50;
      draw(screen, "BM50,50M" + std::to_string(x0 + dx) + "," + std::to_string(y0 + dy));
      std::set<Px> expected;
      int ax = x0, ay = y0, bx = x0 + dx, by = y0 + dy;
      if (ax > bx) {
        std::swap(ax, bx);
        std::swap(ay, by);
      }
      const int run = bx - ax;
      const int rise = std::abs(by - ay);
      const int step = by >= ay ? 1 : -1;
      if (run == 0 && rise == 0) {
        expected.insert({ax, ay});
      } else if (run > rise) {
        for (int k = 0; k <= run; ++k)
          expected.insert({ax + k, ay + step * static_cast<int>(std::floor(k * rise / double(run) + 0.75))});
      } else {
        for (int k = 0; k <= rise; ++k)
          expected.insert({ax + static_cast<int>(std::floor(k * run / double(rise) + 0.75)), ay + step * k});
      }
      ASSERT_EQ(lit(), expected) << "offset " << dx << "," << dy;
    }
  }
}

// --- Fill -------------------------------------------------------------------------------------

// A box with a border of colour 2 around (11..19, 11..19).
constexpr const char* box = "C2BM10,10R10D10L10U10";

TEST_F(DrawTest, FillPaintsTheWholeRegionInsideTheBorderAndKeepsThePen) {
  draw(screen, box);
  draw(screen, "BM15,15P14,2");
  EXPECT_EQ(count(14), 81);
  EXPECT_EQ(count(2), 40);
  for (int y = 11; y <= 19; ++y)
    for (int x = 11; x <= 19; ++x) ASSERT_EQ(screen.pixel(x, y), 14) << x << "," << y;
  EXPECT_EQ(pen(), (Px{15, 15}));
}

TEST_F(DrawTest, FillRefusesNothingButPaintsNothingOnTheBorderOrOffTheScreen) {
  draw(screen, box);
  draw(screen, "BM10,10P14,2");
  EXPECT_EQ(count(14), 0);
  draw(screen, "BM0,5BM-1,0P14,2");  // a relative move takes the pen off the left edge
  draw(screen, "BM5,200P14,2");
  EXPECT_EQ(count(14), 0);
}

TEST_F(DrawTest, FillWithoutABorderCoversTheScreen) {
  draw(screen, "BM0,0P5,2");
  EXPECT_EQ(count(5), Screen::width * Screen::height);
  // The colours are the low eight bits: 270 is 14, 258 is 2.
  screen.clear_screen();
  draw(screen, box);
  draw(screen, "BM15,15P270,258");
  EXPECT_EQ(count(14), 81);
}

TEST_F(DrawTest, FillFollowsWindingRegionsUpAndDown) {
  // A serpentine: walls from the top and from the bottom in turn, so the region has to be
  // followed down, up and down again.
  draw(screen, "C2BM0,0R40D40L40U40");
  draw(screen, "BM10,1D30BM20,39U30BM30,1D30");
  draw(screen, "BM5,5P9,2");
  const int expected = 39 * 39 - 3 * 31;
  EXPECT_EQ(count(9), expected);
  EXPECT_EQ(screen.pixel(35, 2), 9);
  EXPECT_EQ(screen.pixel(41, 2), 0);
}

TEST_F(DrawTest, FillIntoTheBorderColourEndsWithTheRegionInThatColour) {
  draw(screen, box);
  draw(screen, "BM15,15P2,2");
  EXPECT_EQ(count(2), 40 + 81);
  EXPECT_EQ(screen.pixel(9, 9), 0);
}

// A band of the fill colour right across the region: a run that changes nothing does not look
// further, so the far side of the band stays as it was, unless the fill starts on the band.
struct BandCase {
  const char* band;   // drawn in colour 14 inside the box
  const char* start;  // where the fill begins
  int painted;        // pixels of colour 14 afterwards
  int left_black;     // pixels of the box interior still 0
};

class DrawFillBand : public DrawTest, public ::testing::WithParamInterface<BandCase> {};

TEST_P(DrawFillBand, RunsThatChangeNothingDoNotLookFurther) {
  draw(screen, box);
  draw(screen, std::string("C14") + GetParam().band);
  draw(screen, std::string(GetParam().start) + "P14,2");
  EXPECT_EQ(count(14), GetParam().painted) << GetParam().band << " " << GetParam().start;
  int black = 0;
  for (int y = 11; y <= 19; ++y)
    for (int x = 11; x <= 19; ++x) black += screen.pixel(x, y) == 0;
  EXPECT_EQ(black, GetParam().left_black);
}

INSTANTIATE_TEST_SUITE_P(
    Bands, DrawFillBand,
    ::testing::Values(
        // Full band on row 15; fill from below: rows 16..19 and the band, rows 11..14 stay black.
        BandCase{"BM11,15R8", "BM15,18", 9 * 5, 9 * 4},
        BandCase{"BM11,15R8", "BM15,12", 9 * 5, 9 * 4},
        // Two full bands with the fill between them.
        BandCase{"BM11,13R8BM11,17R8", "BM15,15", 9 * 5, 9 * 4},
        // The first run is always used: starting on the band paints both sides.
        BandCase{"BM11,15R8", "BM15,15", 81, 0},
        // A band with a gap, or covering only part of the width, does not stop the fill.
        BandCase{"BM11,15R7", "BM15,18", 81, 0},
        BandCase{"BM11,15R4", "BM15,18", 81, 0}));

// --- Refused scripts --------------------------------------------------------------------------

class DrawRefused : public DrawTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(DrawRefused, StopsAtTheOffendingCommandKeepingWhatWasDrawn) {
  const std::string script = std::string("BM0,0R2;") + GetParam();
  EXPECT_THROW(draw(screen, script), IllegalFunctionCall) << script;
  EXPECT_EQ(lit(), row(0, 0, 2)) << script;
  EXPECT_EQ(pen(), (Px{2, 0})) << script;
}

INSTANTIATE_TEST_SUITE_P(
    InvalidForms, DrawRefused,
    ::testing::Values(
        // Not a command where one must begin.
        "X", "Q", "Z", "5", ";", ",", "=", "*", "\xe9", "C7,", "C3;;", "C1 ,",
        // C, A and S need a number.
        "C", "CU", "C ", "A", "AR", "S", "SR",
        // M and P need both numbers and the comma.
        "M", "M ", "M5", "M5U", "M5,", "MU,5", "P", "P5", "P5,", "P5U", "P5;5",
        // T must be TA, and TA needs its number in -360..360.
        "T", "TB", "TA", "TA 400", "TA361", "TA-361", "TA40000",
        // A in 0..3, S in 1..255.
        "A4", "A-1", "S0", "S256", "S-4",
        // A five-digit number must end the script.
        "R12345U", "R12345;", "R123456", "M12345,1", "C 1 2 3 4 5 R",
        // A sign alone where a command should begin.
        "-", "+R"));

TEST_F(DrawTest, RefusedCommandIsNotCarriedOutAndLaterOnesAreNotReached) {
  EXPECT_THROW(draw(screen, "BM10,10C4X R5"), IllegalFunctionCall);
  EXPECT_EQ(screen.draw_state().colour, 4);
  EXPECT_TRUE(lit().empty());
  EXPECT_THROW(draw(screen, "BM10,10R2TA400R5"), IllegalFunctionCall);
  EXPECT_FALSE(screen.draw_state().turned);
  EXPECT_EQ(lit(), row(10, 10, 12));
}

TEST_F(DrawTest, DrawingNeedsTheGraphicsScreen) {
  screen.set_mode(ScreenMode::text);
  EXPECT_THROW(draw(screen, "R1"), IllegalFunctionCall);
}

// --- Machine time and the change counter -------------------------------------------------------

TEST_F(DrawTest, ChargesEachCommandAndEachPixelWritten) {
  const Nanos before = time.now();
  const auto gen = screen.generation();
  draw(screen, "BM0,0R3");  // three commands (B, M, R), four pixels
  EXPECT_EQ(time.now() - before, 3 * time.costs().draw_command + 4 * time.costs().pixel);
  EXPECT_NE(screen.generation(), gen);
  // Pixels off the screen are not written and cost nothing.
  const Nanos mid = time.now();
  draw(screen, "BM-10,-10R5");
  EXPECT_EQ(time.now() - mid, 3 * time.costs().draw_command);
}

// --- Scripts drawn again -----------------------------------------------------------------------

// Told every 10 microseconds, half a drawing command's time: with a sync always due within any
// script's time, no script can be replayed and every command runs one by one.
struct SyncEvery10Microseconds : SyncHandler {
  Nanos on_sync(Nanos now) override { return now + 10'000; }
};

// A script drawn again from a pen that agrees with its last run is replayed at once. Whatever
// the scripts and the pens in between, the screen, the pen, the machine time and the change
// counter are what running every command one by one gives.
TEST(DrawAgain, AReplayedScriptLeavesWhatRunningItsCommandsLeaves) {
  MachineTime slow_time{0, 1.0}, fast_time{0, 1.0};
  SyncEvery10Microseconds every;
  slow_time.set_sync_handler(&every, 0);
  Screen slow{slow_time}, fast{fast_time};
  slow.set_mode(ScreenMode::graphics256);
  fast.set_mode(ScreenMode::graphics256);
  // Scripts that read the pen or set it, draw blind or stay, change colour, scale and turn,
  // slope, leave the screen; two that fill (one far past its lines) and one that is refused
  // half-way (never replayed); one whose pixels run on from a row's end into the next row.
  const std::vector<std::string> scripts = {
      "C9BM0,178R319BU40L106BL107L106BU35R40BR40BU5R160BD5BR40R39BU40L106BL107L106",
      "R10D5L10U5", "C3E20F20G20H20", "NR30ND30BM+5,-5M+40,17", "BM300,190R40D40", "S8R4D4", "TA33R20U7",
      "A1R12", "C200M10,10M200,150", "BM-20,-20M340,220", "BR3", "C12", "BM20,20C5R8D8L8U8BF2P4,5", "S4",
      "TA0", "C7NM100,100R2", "R5Q", "BM150,100C1R1P6,6", "C6BM300,10R19BM0,11R5",
  };
  std::mt19937 random(23);
  for (int i = 0; i < 3000; ++i) {
    const std::string& script = scripts[random() % scripts.size()];
    if (random() % 7 == 0) {
      // The pen moved by something else (a picture placed there, say).
      const auto x = static_cast<std::int16_t>(random() % 360) - 20, y = static_cast<std::int16_t>(random() % 240) - 20;
      for (Screen* s : {&slow, &fast}) s->draw_state().pen_x = static_cast<std::int16_t>(x), s->draw_state().pen_y = static_cast<std::int16_t>(y);
    }
    const auto generations = std::make_pair(slow.generation(), fast.generation());
    const std::vector<std::uint8_t> was(fast.pixel_data(), fast.pixel_data() + Screen::width * Screen::height);
    slow.forget_drawn();
    fast.forget_drawn();
    auto refused = [&](Screen& s) {
      try {
        draw(s, script);
      } catch (const IllegalFunctionCall&) {
        return true;
      }
      return false;
    };
    ASSERT_EQ(refused(slow), refused(fast)) << i << " " << script;
    ASSERT_EQ(std::memcmp(slow.pixel_data(), fast.pixel_data(), Screen::width * Screen::height), 0) << i << " " << script;
    const DrawState& a = slow.draw_state();
    const DrawState& b = fast.draw_state();
    ASSERT_EQ(std::tie(a.pen_x, a.pen_y, a.frac_x, a.frac_y, a.colour, a.blind, a.stay, a.turned, a.scale),
              std::tie(b.pen_x, b.pen_y, b.frac_x, b.frac_y, b.colour, b.blind, b.stay, b.turned, b.scale))
        << i << " " << script;
    ASSERT_EQ(std::tie(a.turn_c, a.turn_m, a.turn_s), std::tie(b.turn_c, b.turn_m, b.turn_s)) << i << " " << script;
    ASSERT_EQ(slow_time.now(), fast_time.now()) << i << " " << script;
    // Both tell the screen's presenters what they drew: a change of the screen, and every
    // pixel that changed within what they say was drawn.
    ASSERT_EQ(slow.generation() != generations.first, fast.generation() != generations.second) << i << " " << script;
    for (const Screen* s : {&slow, &fast}) {
      const DrawnArea& drawn = s->drawn();
      for (int y = 0; y < Screen::height; ++y) {
        for (int x = 0; x < Screen::width; ++x) {
          if (s->pixel(x, y) == was[static_cast<std::size_t>(y * Screen::width + x)]) continue;
          ASSERT_TRUE(drawn.rows_drawn().has(y) && x >= drawn.from(y) && x < drawn.to(y))
              << i << " " << script << ": " << x << "," << y << (s == &slow ? " run" : " replayed");
        }
      }
    }
  }
  EXPECT_EQ(slow.read_scripts().replays, 0u);
  EXPECT_GT(fast.read_scripts().replays, 200u);
  slow_time.set_sync_handler(nullptr, 0);
}

}  // namespace
}  // namespace qolt
