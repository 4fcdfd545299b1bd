// The page's options, read from its address.
#include <gtest/gtest.h>

#include "host/web/page_options.hpp"

namespace qolt {
namespace {

// Each row parses one query string; a value that is refused must leave its option at the default
// and add one warning.
TEST(PageOptions, AreReadFromTheAddressWithAWarningForEachBadOne) {
  struct Case {
    const char* query;
    double speed;
    bool mute, joystick, aspect;
    std::size_t warnings;
  };
  // The leading '?' is optional and a bare switch is on. In "?colour=1&&mute" the unknown name
  // gives the one warning, the empty piece between the ampersands gives none, and mute still takes
  // effect. Names and values are both percent-decoded: %6D is m, %32 is 2.
  const Case cases[] = {
      {"", 1, false, true, true, 0},
      {"?speed=2", 2, false, true, true, 0},
      {"speed=0.5&mute", 0.5, true, true, true, 0},
      {"?mute=1&nojoystick=yes&noaspect=on", 1, true, false, false, 0},
      {"?mute=0&nojoystick=false", 1, false, true, true, 0},
      {"?speed=1000", 1000, false, true, true, 0},
      {"?speed=0.01", 0.01, false, true, true, 0},
      {"?speed=1001", 1, false, true, true, 1},
      {"?speed=0", 1, false, true, true, 1},
      {"?speed=", 1, false, true, true, 1},
      {"?speed=2x", 1, false, true, true, 1},
      {"?speed", 1, false, true, true, 1},
      {"?mute=maybe", 1, false, true, true, 1},
      {"?colour=1&&mute", 1, true, true, true, 1},
      {"?%6Dute", 1, true, true, true, 0},
      {"?speed=%32", 2, false, true, true, 0},
      {"?record", 1, false, true, true, 0},
  };
  for (const Case& c : cases) {
    const PageOptions o = parse_page_options(c.query);
    // Compared exactly, so 0.01 has to parse to the same double as the literal.
    EXPECT_EQ(o.speed, c.speed) << c.query;
    EXPECT_EQ(o.mute, c.mute) << c.query;
    EXPECT_EQ(o.joystick, c.joystick) << c.query;
    EXPECT_EQ(o.aspect, c.aspect) << c.query;
    EXPECT_EQ(o.warnings.size(), c.warnings) << c.query;
  }
  // The table has no column for record; its row shows only that the name is accepted without a
  // warning.
  EXPECT_TRUE(parse_page_options("?record").record);
  EXPECT_EQ(parse_page_options("?speed=0").warnings.at(0), "speed needs a factor from 0.01 to 1000, not '0'; running at 1");
}

}  // namespace
}  // namespace qolt
