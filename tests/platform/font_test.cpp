#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <set>
#include <string_view>

#include "platform/screen.hpp"

namespace {

using qolt::Glyph;
using qolt::glyph;

int ink(const Glyph& g) {
  int n = 0;
  for (std::uint8_t row : g) n += std::popcount(row);
  return n;
}

// One column of a glyph (0 = leftmost) read top to bottom into a byte the way a row reads left
// to right: bit 7 is the top row.
unsigned column_profile(const Glyph& g, int column) {
  unsigned profile = 0;
  for (int r = 0; r < 8; ++r)
    if (g[static_cast<std::size_t>(r)] & (0x80u >> column)) profile |= 0x80u >> r;
  return profile;
}

unsigned row_profile(const Glyph& g, int row) { return g[static_cast<std::size_t>(row)]; }

constexpr std::string_view descenders = "gjpqy,;_";

TEST(Font, NulAndSpaceAreBlank) {
  for (unsigned char c : {static_cast<unsigned char>(0), static_cast<unsigned char>(' ')})
    EXPECT_EQ(ink(glyph(c)), 0) << "code " << int{c};
}

TEST(Font, EveryPrintableCharacterIsDistinctAndInked) {
  std::set<Glyph> seen;
  for (int c = 33; c <= 126; ++c) {
    const Glyph& g = glyph(static_cast<unsigned char>(c));
    EXPECT_GT(ink(g), 0) << "'" << char(c) << "' is blank";
    EXPECT_TRUE(seen.insert(g).second) << "'" << char(c) << "' looks like an earlier character";
  }
}

TEST(Font, PrintableCharactersLeaveTheRightColumnEmpty) {
  // Column 7 is the gap between neighbouring characters on a text line.
  for (int c = 32; c <= 126; ++c)
    EXPECT_EQ(column_profile(glyph(static_cast<unsigned char>(c)), 7), 0u) << "'" << char(c) << "'";
}

TEST(Font, OnlyDescendersReachBelowTheBaseline) {
  for (int c = 32; c <= 126; ++c) {
    const bool below = row_profile(glyph(static_cast<unsigned char>(c)), 7) != 0;
    const bool expected = descenders.find(char(c)) != std::string_view::npos;
    EXPECT_EQ(below, expected) << "'" << char(c) << "'";
  }
}

TEST(Font, LettersAndDigitsStandOnTheBaseline) {
  // Capitals and digits span the full height, rows 0..6; lower case without a descender ends
  // on row 6 too, so a line of mixed text lines up.
  for (int c = 32; c <= 126; ++c) {
    const char ch = char(c);
    const Glyph& g = glyph(static_cast<unsigned char>(c));
    const bool capital_or_digit = (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9');
    const bool small = ch >= 'a' && ch <= 'z' && descenders.find(ch) == std::string_view::npos;
    if (capital_or_digit) {
      EXPECT_NE(g[0], 0) << "'" << ch << "' does not reach the top row";
    }
    if (capital_or_digit || small) {
      EXPECT_NE(g[6], 0) << "'" << ch << "' floats above the baseline";
    }
  }
}

TEST(Font, ShadesDarkenInStepsUpToTheFullBlock) {
  const int light = ink(glyph(176)), medium = ink(glyph(177)), dark = ink(glyph(178));
  EXPECT_GT(light, 0);
  EXPECT_LT(light, medium);
  EXPECT_LT(medium, dark);
  EXPECT_LT(dark, 64);
  EXPECT_EQ(ink(glyph(219)), 64);
}

TEST(Font, LineDrawingMeetsItsNeighboursAtTheCellEdges) {
  // Where a line leaves the cell it crosses the edge at the same place in every line character,
  // so boxes drawn from them join up: a single line through the middle two pixels, a double line
  // as two rails.
  constexpr unsigned none = 0, single = 0x18, twin = 0x66;
  struct Case {
    unsigned char code;
    unsigned top, bottom, left, right;
  };
  const Case cases[] = {
      {179, single, single, none, none},   // vertical
      {196, none, none, single, single},   // horizontal
      {197, single, single, single, single},
      {218, none, single, none, single},   // top left corner
      {186, twin, twin, none, none},       // double vertical
      {187, none, twin, twin, none},       // double top right corner
      {206, twin, twin, twin, twin},
      {215, twin, twin, single, single},   // double vertical crossing a single horizontal
      {216, single, single, twin, twin},   // single vertical crossing a double horizontal
      {209, none, single, twin, twin},     // double horizontal with a single line down
  };
  for (const Case& k : cases) {
    const Glyph& g = glyph(k.code);
    EXPECT_EQ(row_profile(g, 0), k.top) << "code " << int{k.code};
    EXPECT_EQ(row_profile(g, 7), k.bottom) << "code " << int{k.code};
    EXPECT_EQ(column_profile(g, 0), k.left) << "code " << int{k.code};
    EXPECT_EQ(column_profile(g, 7), k.right) << "code " << int{k.code};
  }
}

}  // namespace
