// The fall: where it lands, how long it takes, steering by stick and keys, the screen edges.
#include <gtest/gtest.h>

#include <string>

#include "player/player_rig.hpp"

namespace qolt {
namespace {

using testing::PlayerRig;

struct FallCase {
  const char* what;
  float x, y;
  int stick;
  const char* key;  // typed before the fall: read by its first step
  int steps;        // fall steps (one world update each)
  float end_x, end_y;
  const char* facing;
};

class FallCases : public ::testing::TestWithParam<FallCase> {};

TEST_P(FallCases, LandsWhereTheMapSays) {
  const FallCase& c = GetParam();
  PlayerRig rig;
  rig.put(c.x, c.y);
  rig.stick(c.stick);
  rig.keys(c.key);
  const std::uint64_t before = rig.g.world_updates;
  EXPECT_FALSE(rig.watch([&] { fall(rig.g); }));
  EXPECT_EQ(rig.g.world_updates - before, static_cast<std::uint64_t>(c.steps));
  EXPECT_EQ(rig.g.s.player_x, c.end_x);
  EXPECT_EQ(rig.g.s.player_y, c.end_y);
  EXPECT_EQ(rig.g.s.player_dir, c.facing);
}

constexpr int R = PlayerRig::right, L = PlayerRig::left, Z = PlayerRig::rest;

INSTANTIATE_TEST_SUITE_P(
    Map, FallCases,
    ::testing::Values(
        FallCase{"off a lower ledge's inner end to the floor", 99, 111, Z, "", 21, 99, 153, "R"},
        FallCase{"off the middle platform's left end onto the lower left ledge", 63, 73, Z, "", 19, 63, 111, "R"},
        FallCase{"off the middle platform's left end steered into the gap to the floor", 62, 73, R, "", 40, 222, 153,
                 "R"},
        FallCase{"off the middle platform's right end onto the lower right ledge", 235, 73, Z, "", 19, 235, 111, "R"},
        FallCase{"off an upper ledge's inner end onto the middle platform", 150, 37, Z, "", 18, 150, 73, "R"},
        FallCase{"from y 37 at x 101 it lands one pixel lower at y 38", 101, 37, Z, "", 1, 101, 38, "R"},
        FallCase{"off an upper ledge steered past the middle platform onto a stub", 199, 38, R, "", 20, 279, 78, "R"},
        FallCase{"from the top of the screen onto an upper ledge", 50, 0, Z, "", 19, 50, 37, "R"},
        FallCase{"key 4 moves it 4 pixels left and turns it", 150, 111, Z, "4", 21, 146, 153, "L"},
        FallCase{"key 6 moves it 2 pixels right without turning it", 150, 111, Z, "6", 21, 152, 153, "R"},
        FallCase{"past the right edge it comes in at x 3", 289, 111, R, "", 21, 83, 153, "R"},
        FallCase{"at the left edge it stops at x 3 and lands just beyond", 5, 111, L, "", 21, -1, 153, "R"},
        FallCase{"key 4 carries it below x 3 and it comes in at x 290", 5, 111, Z, "4", 21, 290, 153, "L"}),
    [](const ::testing::TestParamInfo<FallCase>& row) { return testing::case_name(row.param.what); });

TEST(Fall, EachStepWaitsForAClockTick) {
  PlayerRig rig;
  rig.put(99, 111);
  const Nanos start = rig.pc.time().now();
  fall(rig.g);
  const double seconds = static_cast<double>(rig.pc.time().now() - start) / 1e9;
  // 21 steps, each ending at a tick after its clock reading: at least 20 whole tick periods.
  EXPECT_GT(seconds, 20 * 0.0549);
  EXPECT_LT(seconds, 22 * 0.0550);
}

TEST(Fall, QuitKeyGoesToTheMenuWithTheScreenCleared) {
  for (const char* key : {"Q", "q"}) {
    PlayerRig rig;
    rig.put(99, 111);
    rig.keys(key);
    EXPECT_EQ(rig.watch([&] { fall(rig.g); }), Routine::main_menu) << key;
    EXPECT_TRUE(rig.black(0, 0, 319, 199));
    EXPECT_EQ(rig.g.s.player_y, 112) << "quits in the first step";
  }
}

TEST(Fall, WrappingAtTheRightEdgeClearsTheFiguresBoxThere) {
  PlayerRig rig;
  rig.put(289, 60);
  rig.stick(PlayerRig::right);
  // The first step leaves the figure at 293; the second clears the box at 290 and brings the
  // figure in at x 3. Look at the screen right then, and end the fall with a quit key.
  bool cleared_box = false;
  rig.host.on_watch = [&](Pc& pc, const GameState& s) {
    if (s.player_x == 3 && !cleared_box) {
      cleared_box = true;
      // The level and the pipe under the box are not redrawn before the next world update.
      EXPECT_TRUE(rig.black(290, static_cast<int>(s.player_y), 313, static_cast<int>(s.player_y) + 25));
      pc.keyboard().push("Q");
    }
  };
  EXPECT_EQ(rig.watch([&] { fall(rig.g); }), Routine::main_menu);
  EXPECT_TRUE(cleared_box);
}

}  // namespace
}  // namespace qolt
