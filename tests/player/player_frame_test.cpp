// Player I's frame: walking and the edge wrap, stepping off platform ends, the quit keys, play
// without a joystick and the contact test.
#include <gtest/gtest.h>

#include <string>

#include "player/player_rig.hpp"

namespace qolt {
namespace {

using testing::PlayerRig;

// One row: the figure starts at x on the floor with the stick held at one position, and end_x and
// end_facing are what a single frame must leave behind. The text in what also becomes the test's
// name, and GoogleTest needs those names to be distinct within a suite, so two rows must not share
// it.
struct WalkCase {
  const char* what;
  float x;
  const char* facing;
  int stick;
  bool run;  // button A latched before the frame
  float end_x;
  const char* end_facing;
};

class Walking : public ::testing::TestWithParam<WalkCase> {};

TEST_P(Walking, OneFrameMovesAndTurnsTheFigure) {
  const WalkCase& c = GetParam();
  PlayerRig rig;
  rig.put(c.x, 153);
  rig.g.s.player_dir = c.facing;
  rig.stick(c.stick);
  if (c.run) rig.latch(0);
  // The result is empty when the frame runs to its end and holds a Routine when it hands control
  // elsewhere, so this also checks that plain walking triggers no transfer.
  EXPECT_FALSE(rig.watch([&] { player_frame(rig.g); }));
  EXPECT_EQ(rig.g.s.player_x, c.end_x);
  EXPECT_EQ(rig.g.s.player_y, 153);
  EXPECT_EQ(rig.g.s.player_dir, c.end_facing);
}

// Short names that keep the table rows narrow. Z is the rest position, and rows add to it to probe
// the dead zone: Z + 10 still stands, even with button A latched, while Z + 11 walks a full step
// of 6.
constexpr int R = PlayerRig::right, L = PlayerRig::left, Z = PlayerRig::rest;

// The edge rows fit a step of 6 followed by a shift of 289 when the figure wraps: 290 + 6 = 296
// comes in at 7, and 3 - 6 = -3 comes in at 286. From 286 the step gives 292, which is held at 290
// instead of wrapping. With the stick at rest there is no wrap: -3 is brought back to 3 and 296 to
// 290.
INSTANTIATE_TEST_SUITE_P(
    Floor, Walking,
    ::testing::Values(
        WalkCase{"stick at rest stands", 100, "R", Z, false, 100, "R"},
        WalkCase{"stick within 10 of rest stands", 100, "L", Z + 10, true, 100, "L"},
        WalkCase{"stick right walks 6", 100, "R", R, false, 106, "R"},
        WalkCase{"stick left walks 6 and turns", 100, "R", L, false, 94, "L"},
        WalkCase{"stick right turns", 100, "L", Z + 11, false, 106, "R"},
        WalkCase{"button A with the stick fully right runs 8", 100, "R", R, true, 108, "R"},
        WalkCase{"button A with the stick fully left runs 8", 100, "R", L, true, 92, "L"},
        WalkCase{"button A with the stick only slightly right walks 6", 100, "R", PlayerRig::slightly_right, true, 106,
                 "R"},
        WalkCase{"button A with the stick only slightly left walks 6", 100, "R", PlayerRig::slightly_left, true, 94,
                 "L"},
        WalkCase{"right from 290 comes in at the left edge", 290, "R", R, false, 7, "R"},
        WalkCase{"right from 288 comes in at the left edge", 288, "R", R, false, 5, "R"},
        WalkCase{"right from 286 stops at 290", 286, "R", R, false, 290, "R"},
        WalkCase{"left from 3 comes in at the right edge", 3, "L", L, false, 286, "L"},
        WalkCase{"left from 5 comes in at the right edge", 5, "L", L, false, 288, "L"},
        WalkCase{"left from 7 comes in at the right edge", 7, "L", L, false, 290, "L"},
        WalkCase{"a figure left beyond the left edge is brought back", -3, "R", Z, false, 3, "R"},
        WalkCase{"a figure left beyond the right edge is brought back", 296, "R", Z, false, 290, "R"}),
    [](const ::testing::TestParamInfo<WalkCase>& row) { return testing::case_name(row.param.what); });

// The wrap moves the figure across the screen in one frame, so the new picture cannot cover the
// old one; the old box has to be blacked out separately or a second figure would stay at the right
// edge.
TEST(PlayerFrame, WalkingRightFrom290ClearsTheBoxAt290) {
  PlayerRig rig;
  rig.put(290, 153);
  rig.stick(PlayerRig::right);
  player_frame(rig.g);
  // The part of the box that the world update does not draw over (the pipe starts at y 165).
  EXPECT_TRUE(rig.black(290, 153, 313, 164));
  // 290 + 6 wraps to x 7. The tall walking picture sits one row above the figure's y of 153, hence
  // 152.
  EXPECT_TRUE(rig.shows(SpriteId::p1_right_tall, 7, 152));
}

TEST(PlayerFrame, AtRestOnlyTheStandingPictureIsPlaced) {
  // A new rig for each facing keeps the first picture from satisfying the check for the second.
  for (const char* facing : {"R", "L"}) {
    PlayerRig rig;
    rig.put(100, 153);
    rig.g.s.player_dir = facing;
    player_frame(rig.g);
    EXPECT_TRUE(rig.shows(facing[0] == 'R' ? SpriteId::p1_right : SpriteId::p1_left, 100, 153)) << facing;
    EXPECT_EQ(rig.g.s.player_x, 100);
  }
}

// One row: a standing position and the y it must have after one frame. Where the platform holds,
// end_y equals y, apart from the lift from 75 to 73.
struct StepOffCase {
  const char* what;
  float x, y;
  float end_y;
};

class SteppingOff : public ::testing::TestWithParam<StepOffCase> {};

// One call of player_frame covers the whole drop, for example from 111 to 153, and the fall is
// straight down, so x must come out unchanged.
TEST_P(SteppingOff, FallsFromPlatformEndsOnly) {
  const StepOffCase& c = GetParam();
  PlayerRig rig;
  rig.put(c.x, c.y);
  EXPECT_FALSE(rig.watch([&] { player_frame(rig.g); }));
  EXPECT_EQ(rig.g.s.player_y, c.end_y);
  EXPECT_EQ(rig.g.s.player_x, c.x);
}

// Rows come in pairs one pixel apart, so moving a platform end by a single pixel breaks one of
// them. The landing height follows from x: at 63 the figure leaves the middle platform (73) and
// meets the lower left ledge, which holds up to 98, so it stops at 111; at 99 that ledge is gone
// and it reaches the floor at 153.
INSTANTIATE_TEST_SUITE_P(
    Ends, SteppingOff,
    ::testing::Values(
        StepOffCase{"lower left ledge end x 98 holds", 98, 111, 111},
        StepOffCase{"lower left ledge end x 99 falls to the floor", 99, 111, 153},
        StepOffCase{"lower right ledge end x 200 falls to the floor", 200, 111, 153},
        StepOffCase{"lower right ledge end x 201 holds", 201, 111, 111},
        StepOffCase{"left stub end x 20 holds", 20, 78, 78},
        StepOffCase{"left stub end x 21 falls to the lower ledge", 21, 78, 111},
        StepOffCase{"right stub end x 264 falls to the lower ledge", 264, 78, 111},
        StepOffCase{"right stub end x 265 holds", 265, 78, 78},
        StepOffCase{"middle platform left end x 64 holds", 64, 73, 73},
        StepOffCase{"middle platform left end x 63 falls to the lower ledge", 63, 73, 111},
        StepOffCase{"middle platform right end x 234 holds", 234, 73, 73},
        StepOffCase{"middle platform right end x 235 falls to the lower ledge", 235, 73, 111},
        StepOffCase{"upper left ledge end x 100 holds", 100, 37, 37},
        StepOffCase{"upper left ledge x 101 drops to 38 and on to the middle platform", 101, 37, 73},
        StepOffCase{"upper right ledge x 199 falls to the middle platform", 199, 37, 73},
        StepOffCase{"upper right ledge end x 200 holds", 200, 37, 37},
        StepOffCase{"upper ledge at 38 x 100 holds", 100, 38, 38},
        StepOffCase{"upper ledge at 38 x 101 falls to the middle platform", 101, 38, 73},
        StepOffCase{"upper ledge at 38 x 199 falls to the middle platform", 199, 38, 73},
        StepOffCase{"upper ledge at 38 x 200 holds", 200, 38, 38},
        StepOffCase{"just landed at 75 it is lifted to 73 first and steps off", 62, 75, 111},
        StepOffCase{"just landed at 75 on the middle it is lifted to 73", 150, 75, 73},
        // Where a kick in the air leaves the figure.
        StepOffCase{"left in the air over a lower ledge it falls onto it", 208, 109, 111},
        StepOffCase{"left in the air over the gap it falls to the floor", 150, 109, 153},
        StepOffCase{"left in the air under the top it falls onto the upper ledge", 50, 20, 37}),
    [](const ::testing::TestParamInfo<StepOffCase>& row) { return testing::case_name(row.param.what); });

// A frame reads the keyboard twice. The first read swallows the Q, the second finds the buffer
// empty and leaves key as an empty string, so no quit follows.
TEST(PlayerFrame, AQuitKeyReadByTheFirstReadDoesNotQuit) {
  PlayerRig rig;
  rig.put(100, 153);
  rig.keys("Q");
  EXPECT_FALSE(rig.watch([&] { player_frame(rig.g); }));
  EXPECT_EQ(rig.g.s.key, "");
}

// The x is there to be used up by the first read, so that the second one gets the quit key, in
// either case.
TEST(PlayerFrame, AQuitKeyReadByTheSecondReadQuits) {
  for (const char* keys : {"xQ", "xq"}) {
    PlayerRig rig;
    rig.put(100, 153);
    rig.keys(keys);
    EXPECT_EQ(rig.watch([&] { player_frame(rig.g); }), Routine::main_menu) << keys;
    EXPECT_TRUE(rig.black(0, 0, 319, 199));
  }
}

// The stick is pushed and both buttons are held throughout, so a frame that still looked at them
// with joystick_on at 0 would move the figure.
TEST(PlayerFrame, WithoutAJoystickTheFigureNeverWalksOrJumps) {
  PlayerRig rig;
  rig.g.s.joystick_on = 0;
  rig.put(100, 153);
  rig.stick(PlayerRig::right);
  rig.button(0, true);
  rig.button(1, true);
  for (int frame = 0; frame < 20; ++frame) {
    EXPECT_FALSE(rig.watch([&] {
      update_world(rig.g);
      player_frame(rig.g);
    }));
    ASSERT_EQ(rig.g.s.player_x, 100);
    // Compares the whole record of heights, so a hop that came back to 153 within the frame would
    // be caught too.
    ASSERT_EQ(rig.host.heights, std::vector<float>{153}) << "never leaves the floor";
  }
  // With no key waiting the standing picture is placed.
  EXPECT_TRUE(rig.shows(SpriteId::p1_right, 100, 153));
  // The keyboard still quits.
  rig.keys("xq");
  EXPECT_EQ(rig.watch([&] { player_frame(rig.g); }), Routine::main_menu);
}

// An enemy's state, its offset from the player and the routine that must take over; an empty value
// means the check returns without a transfer.
struct ContactCase {
  const char* what;
  int enemy;
  float on, flipped;
  float dx, dy;  // player minus enemy
  std::optional<Routine> to;
};

class Contact : public ::testing::TestWithParam<ContactCase> {};

// The player stays at (100, 120) and the enemy is placed around it: dx 11 puts the enemy at x 89.
// Calling the contact check directly keeps walking and falling from changing the offsets.
TEST_P(Contact, TheBoxIsStrictAndChoosesCaughtOrKick) {
  const ContactCase& c = GetParam();
  PlayerRig rig;
  GameState& s = rig.g.s;
  rig.put(100, 120);
  (c.enemy == 1 ? s.enemy1_on : s.enemy2_on) = c.on;
  (c.enemy == 1 ? s.enemy1_flipped : s.enemy2_flipped) = c.flipped;
  (c.enemy == 1 ? s.enemy1_x : s.enemy2_x) = 100 - c.dx;
  (c.enemy == 1 ? s.enemy1_y : s.enemy2_y) = 120 - c.dy;
  EXPECT_EQ(testing::transfer_of([&] { check_enemy_contact(rig.g); }), c.to);
}

// Together the rows pin the box to -18 < dx < 12 and -20 < dy < 9, with the limits themselves
// outside. The sideways rows use an upright enemy and the vertical ones an overturned enemy, so
// both outcomes are met at the edges.
INSTANTIATE_TEST_SUITE_P(
    Box, Contact,
    ::testing::Values(ContactCase{"upright enemy 1 catches", 1, 1, 0, 0, 0, Routine::player_caught},
                      ContactCase{"enemy 1 on its back is kicked", 1, 1, 1, 0, 0, Routine::kick_enemy1},
                      ContactCase{"upright enemy 2 catches", 2, 1, 0, 0, 0, Routine::player_caught},
                      ContactCase{"enemy 2 on its back is kicked", 2, 1, 1, 0, 0, Routine::kick_enemy2},
                      ContactCase{"enemy out of play never touches", 1, 0, 0, 0, 0, std::nullopt},
                      ContactCase{"enemy 2 out of play never touches", 2, 0, 1, 0, 0, std::nullopt},
                      ContactCase{"dx 11 touches", 1, 1, 0, 11, 0, Routine::player_caught},
                      ContactCase{"dx 12 does not", 1, 1, 0, 12, 0, std::nullopt},
                      ContactCase{"dx -17 touches", 2, 1, 0, -17, 0, Routine::player_caught},
                      ContactCase{"dx -18 does not", 2, 1, 0, -18, 0, std::nullopt},
                      ContactCase{"dy 8 touches", 1, 1, 1, 0, 8, Routine::kick_enemy1},
                      ContactCase{"dy 9 does not", 1, 1, 1, 0, 9, std::nullopt},
                      ContactCase{"dy -19 touches", 2, 1, 1, 0, -19, Routine::kick_enemy2},
                      ContactCase{"dy -20 does not", 2, 1, 1, 0, -20, std::nullopt}),
    [](const ::testing::TestParamInfo<ContactCase>& row) { return testing::case_name(row.param.what); });

// Both enemies stand on the player's spot but call for different outcomes, so the result shows
// which was tested first: enemy 1 gives a kick, enemy 2 would give player_caught.
TEST(PlayerFrame, EnemyOneIsTestedFirst) {
  PlayerRig rig;
  GameState& s = rig.g.s;
  rig.put(100, 120);
  s.enemy1_on = s.enemy2_on = 1;
  s.enemy1_flipped = 1;
  s.enemy2_flipped = 0;
  s.enemy1_x = s.enemy2_x = 100;
  s.enemy1_y = s.enemy2_y = 120;
  EXPECT_EQ(testing::transfer_of([&] { check_enemy_contact(rig.g); }), Routine::kick_enemy1);
}

TEST(PlayerFrame, TouchingAnEnemyEndsTheFrameBeforeItReadsAnything) {
  PlayerRig rig;
  GameState& s = rig.g.s;
  rig.put(100, 153);
  s.enemy2_on = 1;
  // The offset is dx 5 and dy -8, well inside the contact box.
  s.enemy2_x = 95;
  s.enemy2_y = 161;
  rig.keys("6");
  EXPECT_EQ(rig.watch([&] { player_frame(rig.g); }), Routine::player_caught);
  // The key is still waiting, which shows that the contact test comes before the frame's first
  // keyboard read.
  EXPECT_EQ(rig.pc.keyboard().size(), 1u);
}

}  // namespace
}  // namespace qolt
