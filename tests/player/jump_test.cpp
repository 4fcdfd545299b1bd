// The jump: its profile, every head bump, POW strike and landing, the screen edges, keys in
// the air and enemies knocked over from below.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "player/player_rig.hpp"

namespace qolt {
namespace {

using testing::PlayerRig;

struct Jumped {
  std::optional<Routine> went_to;
  std::vector<float> heights;
  float peak;  // the smallest player_y seen
};

// One jump from (x, y) with the stick held at `stick` and a POW block of `pow_hits` strikes.
Jumped run_jump(PlayerRig& rig, float x, float y, int stick = PlayerRig::rest, float pow_hits = 0) {
  rig.put(x, y);
  rig.stick(stick);
  rig.g.s.pow_hits = pow_hits;
  Jumped j;
  j.went_to = rig.watch([&] { jump(rig.g); });
  j.heights = rig.host.heights;
  j.peak = *std::min_element(j.heights.begin(), j.heights.end());
  return j;
}

TEST(Jump, FromTheFloorRisesAndFallsAlongTheProfile) {
  PlayerRig rig;
  const std::uint64_t updates = rig.g.world_updates;
  const Nanos start = rig.pc.time().now();
  const Jumped j = run_jump(rig, 100, 153);
  EXPECT_FALSE(j.went_to);
  const std::vector<float> profile{153, 148, 143, 138, 134, 130, 126, 123, 120, 117, 115, 113, 111, 110, 109, 108,
                                   109, 110, 111, 113, 115, 117, 120, 123, 126, 130, 134, 138, 143, 148, 153};
  EXPECT_EQ(j.heights, profile);
  EXPECT_EQ(rig.g.s.player_x, 100);
  // Three world updates per ascent pass and one per drop.
  EXPECT_EQ(rig.g.world_updates - updates, 30u);
  // Each of the five ascent passes waits for a clock tick.
  const double seconds = static_cast<double>(rig.pc.time().now() - start) / 1e9;
  EXPECT_GT(seconds, 4 * 0.0549);
}

struct JumpCase {
  const char* what;
  float x, y;
  int stick;
  float pow_hits;
  // The highest point at which the machine saw the figure. A bump under a lower ledge and the
  // top of the screen are tested before the rise shows its picture and run the fall at once,
  // which moves the figure a pixel down first: there the highest point seen is one pixel below
  // the stop (135 for a bump at 134, 1 for the top of the screen).
  float highest_seen;
  float end_x, end_y;
};

class JumpCases : public ::testing::TestWithParam<JumpCase> {};

TEST_P(JumpCases, StopsLandsOrComesBackAsTheMapSays) {
  const JumpCase& c = GetParam();
  PlayerRig rig;
  const Jumped j = run_jump(rig, c.x, c.y, c.stick, c.pow_hits);
  EXPECT_FALSE(j.went_to);
  EXPECT_EQ(j.peak, c.highest_seen);
  EXPECT_EQ(rig.g.s.player_x, c.end_x);
  EXPECT_EQ(rig.g.s.player_y, c.end_y);
}

constexpr int R = PlayerRig::right, L = PlayerRig::left, Z = PlayerRig::rest;

INSTANTIATE_TEST_SUITE_P(
    Map, JumpCases,
    ::testing::Values(
        // From the floor.
        JumpCase{"under the POW block the third rise strikes it", 150, 153, Z, 0, 138, 150, 153},
        JumpCase{"x 130 misses the POW block", 130, 153, Z, 0, 108, 130, 153},
        JumpCase{"x 157 misses the POW block", 157, 153, Z, 0, 108, 157, 153},
        JumpCase{"a used-up POW block is passed", 150, 153, Z, 3, 108, 150, 153},
        JumpCase{"x 96 bumps under the lower left ledge", 96, 153, Z, 0, 135, 96, 153},
        JumpCase{"x 97 passes the lower left ledge", 97, 153, Z, 0, 108, 97, 153},
        JumpCase{"x 199 passes the lower right ledge", 199, 153, Z, 0, 108, 199, 153},
        JumpCase{"x 200 bumps under the lower right ledge", 200, 153, Z, 0, 135, 200, 153},
        JumpCase{"steered right it lands on the lower right ledge", 180, 153, R, 0, 108, 214, 111},
        JumpCase{"steered left it lands on the lower left ledge", 110, 153, L, 0, 108, 76, 111},
        JumpCase{"steered right through the gap it comes back down", 100, 153, R, 0, 108, 160, 153},
        // From a lower ledge.
        JumpCase{"x 37 bumps under the left stub", 37, 111, Z, 0, 96, 37, 111},
        JumpCase{"x 38 passes between stub and platform", 38, 111, Z, 0, 66, 38, 111},
        JumpCase{"x 60 passes between stub and platform", 60, 111, Z, 0, 66, 60, 111},
        JumpCase{"x 61 bumps under the middle platform", 61, 111, Z, 0, 96, 61, 111},
        JumpCase{"x 235 bumps under the middle platform", 235, 111, Z, 0, 96, 235, 111},
        JumpCase{"x 236 passes between platform and stub", 236, 111, Z, 0, 66, 236, 111},
        JumpCase{"x 262 passes between platform and stub", 262, 111, Z, 0, 66, 262, 111},
        JumpCase{"x 263 bumps under the right stub", 263, 111, Z, 0, 96, 263, 111},
        JumpCase{"steered right it lands on the middle platform", 50, 111, R, 0, 66, 90, 75},
        JumpCase{"steered left it lands on the left stub", 60, 111, L, 0, 66, 18, 78},
        JumpCase{"steered right it lands on the right stub", 240, 111, R, 0, 66, 282, 78},
        // From the middle platform.
        JumpCase{"x 101 bumps under the upper left ledge", 101, 73, Z, 0, 63, 101, 73},
        JumpCase{"x 102 passes the upper left ledge", 102, 73, Z, 0, 28, 102, 73},
        JumpCase{"x 198 passes the upper right ledge", 198, 73, Z, 0, 28, 198, 73},
        JumpCase{"x 199 bumps under the upper right ledge", 199, 73, Z, 0, 63, 199, 73},
        JumpCase{"steered right it lands on the upper right ledge", 190, 73, R, 0, 28, 230, 37},
        JumpCase{"steered left it lands on the upper left ledge", 110, 73, L, 0, 28, 70, 37},
        // From a middle stub.
        JumpCase{"the left stub bumps under the upper ledge", 10, 78, Z, 0, 63, 10, 78},
        JumpCase{"the right stub bumps under the upper ledge", 280, 78, Z, 0, 63, 280, 78},
        // From an upper ledge: the head leaves the screen, the figure is put at y 0 and falls.
        JumpCase{"from y 37 the top of the screen stops it", 50, 37, Z, 0, 1, 50, 37},
        JumpCase{"from y 38 the top of the screen stops it", 250, 38, Z, 0, 0, 250, 37},
        // Right after a landing on the middle platform, still at y 75.
        JumpCase{"from y 75 it misses the upper ledge's underside and lands on it", 100, 75, Z, 0, 30, 100, 37},
        JumpCase{"from y 75 between the upper ledges it comes back to 75", 150, 75, Z, 0, 30, 150, 75},
        // The screen edges.
        JumpCase{"at the left edge it stops at x 3 (and the fall ends just beyond)", 4, 153, L, 0, 135, 1, 153},
        JumpCase{"past the right edge it comes in at x 3", 280, 37, R, 0, 1, 83, 37}),
    [](const ::testing::TestParamInfo<JumpCase>& row) { return testing::case_name(row.param.what); });

TEST(Jump, StrikingThePowBlockScoresAndFallsBack) {
  PlayerRig rig;
  rig.g.s.score_1 = 500;
  run_jump(rig, 150, 153);
  EXPECT_EQ(rig.g.s.pow_hits, 1);
  EXPECT_EQ(rig.g.s.score_1, 600);
  EXPECT_EQ(rig.g.s.pow_recovery_on, 1);
}

// A key typed at the moment the figure first reaches `height`.
struct KeyInAir {
  const char* what;
  float height;
  bool on_the_way_down;
  char key;
  std::optional<Routine> went_to;
  float end_x;
};

class KeysInTheAir : public ::testing::TestWithParam<KeyInAir> {};

TEST_P(KeysInTheAir, QuitOrSteer) {
  const KeyInAir& c = GetParam();
  PlayerRig rig;
  bool peaked = false, typed = false;
  rig.host.on_watch = [&](Pc& pc, const GameState& s) {
    peaked = peaked || s.player_y == 108;
    if (!typed && s.player_y == c.height && peaked == c.on_the_way_down) {
      pc.keyboard().push(std::string(1, c.key));
      typed = true;
    }
  };
  const Jumped j = run_jump(rig, 100, 153);
  EXPECT_TRUE(typed);
  EXPECT_EQ(j.went_to, c.went_to);
  if (c.went_to) {
    EXPECT_TRUE(rig.black(0, 0, 319, 199)) << "the screen is cleared for the menu";
  } else {
    EXPECT_EQ(rig.g.s.player_x, c.end_x);
    EXPECT_EQ(rig.g.s.player_y, 153);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Keys, KeysInTheAir,
    ::testing::Values(
        KeyInAir{"Q at the start quits", 153, false, 'Q', Routine::main_menu, 0},
        KeyInAir{"q in the third rise quits", 138, false, 'q', Routine::main_menu, 0},
        KeyInAir{"Q in the third rise quits", 138, false, 'Q', Routine::main_menu, 0},
        KeyInAir{"q on the way down quits", 120, true, 'q', Routine::main_menu, 0},
        // Read in the first drop of a pass, the key moves the figure there and again in the
        // second drop, which reads no key.
        KeyInAir{"6 in a first drop moves twice", 109, true, '6', std::nullopt, 104},
        KeyInAir{"4 in a first drop moves twice", 109, true, '4', std::nullopt, 96},
        // Read in a rise, it moves the figure once.
        KeyInAir{"6 in a rise moves once", 143, false, '6', std::nullopt, 102}),
    [](const ::testing::TestParamInfo<KeyInAir>& row) { return testing::case_name(row.param.what); });

struct BumpCase {
  float dx, dy, low, high;
  bool flipped;
};

class BumpWindow : public ::testing::TestWithParam<BumpCase> {};

TEST_P(BumpWindow, KnocksOverOnlyInsideTheStrictWindow) {
  const BumpCase& c = GetParam();
  for (int enemy : {1, 2}) {
    PlayerRig rig;
    GameState& s = rig.g.s;
    rig.put(100, 120);
    (enemy == 1 ? s.enemy1_x : s.enemy2_x) = 100 - c.dx;
    (enemy == 1 ? s.enemy1_y : s.enemy2_y) = 120 - c.dy;
    bump_enemy(rig.g, enemy, c.low, c.high);
    EXPECT_EQ(enemy == 1 ? s.enemy1_flipped : s.enemy2_flipped, c.flipped ? 1 : 0) << "enemy " << enemy;
    EXPECT_EQ(enemy == 1 ? s.enemy2_flipped : s.enemy1_flipped, 0) << "the other enemy";
  }
}

INSTANTIATE_TEST_SUITE_P(Edges, BumpWindow,
                         ::testing::Values(BumpCase{-12, 20, 12, 30, false}, BumpCase{-11, 20, 12, 30, true},
                                           BumpCase{16, 20, 12, 30, true}, BumpCase{17, 20, 12, 30, false},
                                           BumpCase{0, 12, 12, 30, false}, BumpCase{0, 13, 12, 30, true},
                                           BumpCase{0, 29, 12, 30, true}, BumpCase{0, 30, 12, 30, false},
                                           BumpCase{0, 14, 14, 30, false}, BumpCase{0, 15, 14, 30, true},
                                           BumpCase{0, 20, 20, 35, false}, BumpCase{0, 34, 20, 35, true},
                                           BumpCase{0, 35, 20, 35, false}),
                         [](const ::testing::TestParamInfo<BumpCase>& row) {
                           const BumpCase& c = row.param;
                           auto n = [](float v) { return (v < 0 ? "m" : "") + std::to_string(static_cast<int>(std::abs(v))); };
                           return "dx_" + n(c.dx) + "_dy_" + n(c.dy) + "_window_" + n(c.low) + "_" + n(c.high);
                         });

// The height at which each enemy was first seen knocked over during one jump (0: never).
struct Knocked {
  float enemy1 = 0, enemy2 = 0;
};

Knocked jump_under(PlayerRig& rig, float x, int stick, float ex, float ey) {
  GameState& s = rig.g.s;
  s.enemy1_x = s.enemy2_x = ex;
  s.enemy1_y = s.enemy2_y = ey;
  Knocked k;
  rig.host.on_watch = [&](Pc&, const GameState& st) {
    if (k.enemy1 == 0 && st.enemy1_flipped == 1) k.enemy1 = st.player_y;
    if (k.enemy2 == 0 && st.enemy2_flipped == 1) k.enemy2 = st.player_y;
  };
  run_jump(rig, x, 153, stick);
  return k;
}

TEST(Jump, KnocksOverAnEnemyAtTheFirstRiseThatReachesIt) {
  PlayerRig rig;
  // Enemies out of play are marked as well.
  const Knocked k = jump_under(rig, 100, PlayerRig::rest, 100, 121);
  EXPECT_EQ(k.enemy1, 148);
  EXPECT_EQ(k.enemy2, 148);
}

TEST(Jump, TheThirdRiseReachesFartherForEnemy1) {
  PlayerRig rig;
  // 32 above the figure's top at the third rise: only that rise's wider window for enemy 1
  // covers it; enemy 2 is reached one rise later.
  const Knocked k = jump_under(rig, 100, PlayerRig::rest, 100, 106);
  EXPECT_EQ(k.enemy1, 138);
  EXPECT_EQ(k.enemy2, 134);
}

TEST(Jump, OnTheWayDownOnlyTheFirstDropKnocksOverAndOnlyEnemy1) {
  PlayerRig rig;
  // Steered right, the figure comes under (150, 100) only in the descent.
  const Knocked k = jump_under(rig, 100, PlayerRig::right, 150, 100);
  EXPECT_EQ(k.enemy1, 120);
  EXPECT_EQ(k.enemy2, 0);
}

TEST(Jump, TouchingAnEnemyAtAPassStartEndsTheJump) {
  struct Row {
    float flipped;
    Routine to;
  };
  for (const Row row : {Row{0, Routine::player_caught}, Row{1, Routine::kick_enemy1}}) {
    PlayerRig rig;
    GameState& s = rig.g.s;
    // Frozen, the world update steps no enemy: only the jump's own test can see it. The enemy
    // stands where the figure's top will be at the start of the second pass (138), beside it.
    s.world_frozen = 1;
    s.enemy1_on = 1;
    s.enemy1_flipped = row.flipped;
    s.enemy1_x = 60;
    s.enemy1_y = 138;
    rig.put(70, 153);
    std::optional<Routine> to = rig.watch([&] { jump(rig.g); });
    EXPECT_EQ(to, row.to);
    EXPECT_EQ(s.player_y, 138) << "ended at the second pass's own contact test";
  }
}

}  // namespace
}  // namespace qolt
