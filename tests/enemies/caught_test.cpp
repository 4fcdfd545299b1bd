// A life lost: the figure's leap out of sight, then the phase again or the end of the game with
// the top score kept.
#include <gtest/gtest.h>

#include <cmath>

#include "enemies/leap_watch.hpp"

namespace qolt {
namespace {

using testing::WatchedGame;

TEST(PlayerCaught, CaughtOnTheFloorTheFigureLeapsOutOfSight) {
  WatchedGame w;
  GameState& s = w.g.s;
  s.player_x = 100, s.player_y = 153;
  EXPECT_EQ(w.run(player_caught), Routine::start_phase);

  const auto& seen = w.host.seen;
  ASSERT_EQ(seen.size(), 164u) << "41 passes up and 41 down, two world updates each";
  for (const auto& v : seen) EXPECT_EQ(v.world_frozen, 1);
  // Both loops run 41 passes: the rise's 41st step is a hair above 0, then the fall starts at 1.
  EXPECT_EQ(seen[0].anim_step, 4);
  EXPECT_EQ(seen[1].anim_step, 4);
  EXPECT_GT(seen[81].anim_step, 0);
  EXPECT_LT(seen[81].anim_step, 0.00001f);
  EXPECT_EQ(seen[82].anim_step, 1);
  EXPECT_NEAR(seen[163].anim_step, 5, 0.00001f);
  EXPECT_LT(seen[163].anim_step, 5);

  EXPECT_NEAR(seen[82].player_y, 70.99995f, 0.00002f) << "the top of the leap";
  // The last picture placed is the tall one at about 158.1; from 161 on nothing is drawn.
  int last_drawn = -1;
  for (int i = 82; i < 164; ++i)
    if (seen[static_cast<std::size_t>(i)].player_y < 161) last_drawn = i;
  EXPECT_EQ(last_drawn % 2, 1) << "placed after the second update of its pass: p1_left_tall";
  EXPECT_NEAR(seen[static_cast<std::size_t>(last_drawn)].player_y, 158.1f, 0.05f);
  EXPECT_NEAR(s.player_y, 317, 0.01f);
  EXPECT_EQ(s.player_x, 100);
  EXPECT_TRUE(testing::blank_below(w.pc.screen(), 100, 123, 182)) << "nothing drawn below 161";
}

TEST(PlayerCaught, CaughtOnATopPlatformTheFigureRisesPastTheTop) {
  WatchedGame w;
  GameState& s = w.g.s;
  s.player_x = 100, s.player_y = 38;
  EXPECT_EQ(w.run(player_caught), Routine::start_phase);
  EXPECT_NEAR(w.host.seen[82].player_y, -44, 0.001f);
  EXPECT_NEAR(s.player_y, 38 - 82 + 246, 0.01f);
}

TEST(PlayerCaught, LivesDecideBetweenTheSamePhaseAndGameOver) {
  const struct {
    float lives;
    float lives_after;
    Routine next;
    float frozen_after;
  } cases[] = {{2, 1, Routine::start_phase, 0}, {1, 0, Routine::start_phase, 0}, {0, -1, Routine::game_over, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lives);
    WatchedGame w;
    GameState& s = w.g.s;
    s.player_x = 100, s.player_y = 153, s.lives = c.lives, s.phase = 3;
    EXPECT_EQ(w.run(player_caught), c.next);
    EXPECT_EQ(s.lives, c.lives_after);
    EXPECT_EQ(s.world_frozen, c.frozen_after);
    EXPECT_EQ(s.phase, 3) << "the same phase";
  }
}

// While the sequence plays, the world is redrawn but nothing moves or is tested.
TEST(PlayerCaught, TheWorldStandsStillDuringTheSequence) {
  WatchedGame w;
  GameState& s = w.g.s;
  s.player_x = 100, s.player_y = 153;
  s.enemy1_on = 1, s.enemy1_x = 110, s.enemy1_y = 161, s.enemy1_dir = "R";  // touching the player
  s.fireball_on = 1, s.fireball_state = 1, s.fireball_x = 50;
  EXPECT_EQ(w.run(player_caught), Routine::start_phase);
  EXPECT_EQ(s.enemy1_x, 110);
  EXPECT_EQ(s.fireball_x, 50);
  EXPECT_EQ(s.phase_ticks, 100 + 164);
}

TEST(GameOver, AHigherScoreBecomesTheTopScore) {
  const struct {
    float score, top, top_after;
  } cases[] = {{9990, 10000, 10000}, {10000, 10000, 10000}, {10010, 10000, 10010}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.score);
    WatchedGame w;
    w.g.s.score_1 = c.score, w.g.s.top_score = c.top;
    w.pc.screen().set_pixel(5, 5, 9);
    EXPECT_EQ(w.run(game_over), Routine::main_menu);
    EXPECT_EQ(w.g.s.top_score, c.top_after);
    EXPECT_EQ(w.pc.screen().pixel(5, 5), 0) << "the screen is cleared";
  }
}

}  // namespace
}  // namespace qolt
