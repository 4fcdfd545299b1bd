// The POW block: three strikes from below, each scoring 100 and turning both enemies over.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "player/player_rig.hpp"

namespace qolt {
namespace {

using testing::PlayerRig;

// The strikes add up over the rounds, since the game is the same throughout and a round only puts
// the figure back at (150, 153) and runs one whole jump. A smaller y is higher on the screen, so
// the least height seen is the top of the jump.
TEST(PowBlock, ThreeStrikesThenTheBlockIsGone) {
  PlayerRig rig;
  GameState& s = rig.g.s;
  update_world(rig.g);
  EXPECT_TRUE(rig.shows(SpriteId::pow_0, 150, 130));
  const SpriteId after[] = {SpriteId::pow_1, SpriteId::pow_2};
  for (int strike = 1; strike <= 4; ++strike) {
    rig.put(150, 153);
    rig.watch([&] { jump(rig.g); });
    const float highest = *std::min_element(rig.host.heights.begin(), rig.host.heights.end());
    EXPECT_EQ(rig.g.s.player_y, 153) << "back on the floor after jump " << strike;
    if (strike <= 3) {
      // 138 is 15 above the floor at 153, and a jump that strikes gets no higher; the fourth
      // climbs 45, to 108.
      EXPECT_EQ(highest, 138) << "struck at the third rise of jump " << strike;
      EXPECT_EQ(s.pow_hits, strike);
    } else {
      EXPECT_EQ(highest, 108) << "nothing is struck: the jump rises through the block's place";
      EXPECT_EQ(s.pow_hits, 3);
    }
    // The fourth jump must not score: min(4, 3) keeps the sum at 300.
    EXPECT_EQ(s.score_1, 100 * std::min(strike, 3));
    if (strike <= 2) {
      EXPECT_TRUE(rig.shows(after[strike - 1], 150, 130)) << "after strike " << strike;
    } else {
      // The rows above the falling figure's reach: the block is blacked out and not redrawn.
      EXPECT_TRUE(rig.black(150, 130, 166, 138)) << "after jump " << strike;
    }
  }
}

// With two hits already counted, one call makes the third strike. The box is checked before the
// world is drawn again, so hit_pow itself has to clear it, and once more afterwards, so
// update_world must not bring the picture back.
TEST(PowBlock, TheThirdStrikeBlacksOutTheBlockAtOnce) {
  PlayerRig rig;
  rig.g.s.pow_hits = 2;
  update_world(rig.g);
  ASSERT_TRUE(rig.shows(SpriteId::pow_2, 150, 130));
  hit_pow(rig.g);
  EXPECT_TRUE(rig.black(150, 130, 166, 141));
  update_world(rig.g);
  EXPECT_TRUE(rig.black(150, 130, 166, 141)) << "no block is drawn once it is used up";
}

struct ToggleCase {
  // Flags held as 0 or 1, so that 1 - flipped is the turned-over value.
  float enemy1_flipped, enemy1_on, enemy2_flipped, enemy2_on;
};

class PowToggle : public ::testing::TestWithParam<ToggleCase> {};

TEST_P(PowToggle, TurnsBothEnemiesOverInPlayOrNot) {
  const ToggleCase& c = GetParam();
  PlayerRig rig;
  GameState& s = rig.g.s;
  s.enemy1_flipped = c.enemy1_flipped;
  s.enemy1_on = c.enemy1_on;
  s.enemy2_flipped = c.enemy2_flipped;
  s.enemy2_on = c.enemy2_on;
  s.score_1 = 1200;
  // Read right before the strike, since pow_hit_time has to match it exactly.
  const float now = rig.pc.clock();
  hit_pow(rig.g);
  EXPECT_EQ(s.enemy1_flipped, 1 - c.enemy1_flipped);
  EXPECT_EQ(s.enemy2_flipped, 1 - c.enemy2_flipped);
  EXPECT_EQ(s.enemy1_on, c.enemy1_on);
  EXPECT_EQ(s.enemy2_on, c.enemy2_on);
  EXPECT_EQ(s.score_1, 1300);
  EXPECT_EQ(s.pow_hits, 1);
  EXPECT_EQ(s.pow_recovery_on, 1);
  EXPECT_EQ(s.pow_hit_time, now);
}

INSTANTIATE_TEST_SUITE_P(Enemies, PowToggle,
                         ::testing::Values(ToggleCase{0, 1, 0, 1}, ToggleCase{1, 1, 1, 1}, ToggleCase{0, 1, 1, 0},
                                           ToggleCase{1, 0, 0, 1}, ToggleCase{0, 0, 0, 0}),
                         [](const ::testing::TestParamInfo<ToggleCase>& row) {
                           const ToggleCase& c = row.param;
                           auto one = [](float flipped, float on) {
                             return std::string(flipped == 1 ? "on_its_back" : "upright") + (on == 1 ? "" : "_out_of_play");
                           };
                           // Test names must be unique and free of spaces: {0, 1, 1, 0} gives
                           // enemy1_upright_enemy2_on_its_back_out_of_play.
                           return "enemy1_" + one(c.enemy1_flipped, c.enemy1_on) + "_enemy2_" + one(c.enemy2_flipped, c.enemy2_on);
                         });

}  // namespace
}  // namespace qolt
