// Draw scripts recoloured through a colour map: whole colour numbers are changed, everything
// else is kept, and a colour command that the map makes repeat the one before is left out.
#include "platform/recolour.hpp"

#include <gtest/gtest.h>

#include <array>
#include <initializer_list>
#include <string>
#include <string_view>

namespace qolt {
namespace {

constexpr std::array<ColourChange, 4> map{{{4, 2}, {40, 47}, {112, 119}, {5, 119}}};

std::string recoloured_text(std::initializer_list<std::string_view> pieces) {
  std::string out;
  write_recoloured(pieces, map, [&out](char c) { out += c; });
  return out;
}

TEST(Recolour, ChangesWholeColoursAndLeavesOutTheCommandsThatTheMapMakesRepeat) {
  struct Case {
    std::initializer_list<std::string_view> pieces;
    std::string_view want;
  };
  const Case cases[] = {
      {{"BM8,5C4R2C40D"}, "BM8,5C2R2C47D"},       // 40 is its own colour, not 4 and a digit
      {{"C14RC192LC42U"}, "C14RC192LC42U"},       // colours the map does not name stay
      {{"C4R", "C40U"}, "C2RC47U"},               // the pieces make one script
      {{"C112BM-9,-1EC5BFD"}, "C119BM-9,-1EBFD"},  // 112 and 5 are one colour: the pen goes on
      {{"C112R", "C5D"}, "C119RD"},               // also from one piece into the next
      {{"C112RC5DC4L"}, "C119RDC2L"},             // the colour after it is written again
      {{"C4RC4D"}, "C2RC2D"},                     // a repeat of the script's own is kept
      {{"C1BM+2,3"}, "C1BM+2,3"},                 // signs and commas are not colours
  };
  for (const Case& c : cases) {
    std::string joined;
    for (std::string_view piece : c.pieces) joined += piece;
    EXPECT_EQ(recoloured_text(c.pieces), c.want) << joined;
  }
}

constexpr std::string_view first = "C112R";
constexpr std::string_view second = "C5DC40U";
static_assert(std::string_view(recoloured<map, first, second>) == "C119RDC47U", "made at compile time");

}  // namespace
}  // namespace qolt
