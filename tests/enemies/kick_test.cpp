// An enemy kicked away: its leap out of sight, the kick tally and the won phase.
#include <gtest/gtest.h>

#include "enemies/leap_watch.hpp"

namespace qolt {
namespace {

using testing::WatchedGame;

void put_on_floor(GameState& s) {
  s.player_x = 1000, s.player_y = 1000;
  s.enemy1_on = 1, s.enemy1_x = 100, s.enemy1_y = 161, s.enemy1_dir = "R", s.enemy1_flipped = 1;
  s.enemy2_on = 1, s.enemy2_x = 200, s.enemy2_y = 161, s.enemy2_dir = "L", s.enemy2_flipped = 1;
}

TEST(Kick, AnEnemyOnTheFloorLeapsOutOfSight) {
  for (const int n : {1, 2}) {
    SCOPED_TRACE(n);
    WatchedGame w;
    GameState& s = w.g.s;
    put_on_floor(s);
    s.score_1 = 300;
    w.run(n == 1 ? kick_enemy1 : kick_enemy2);
    const auto& seen = w.host.seen;
    ASSERT_EQ(seen.size(), 164u);
    const float top = n == 1 ? seen[82].enemy1_y : seen[82].enemy2_y;
    EXPECT_NEAR(top, 79, 0.001f);
    EXPECT_NEAR(n == 1 ? s.enemy1_y : s.enemy2_y, 161 - 82 + 246, 0.01f);
    EXPECT_EQ(n == 1 ? s.enemy1_on : s.enemy2_on, 0) << "out of play";
    EXPECT_EQ(n == 1 ? s.enemy2_on : s.enemy1_on, 1);
    EXPECT_EQ(n == 1 ? s.enemy1_flipped : s.enemy2_flipped, 1) << "left as it was";
    EXPECT_EQ(s.score_1, 300) << "a kick scores nothing";
    EXPECT_EQ(n == 1 ? s.enemy2_x : s.enemy1_x, n == 1 ? 200 : 100) << "the other enemy stood still";
  }
}

TEST(Kick, NothingIsDrawnOnceTheEnemyReaches171) {
  WatchedGame w;
  GameState& s = w.g.s;
  put_on_floor(s);
  s.kick_tally = 0.5f;  // the winning kick: the screen is left for the next phase start to clear
  EXPECT_EQ(w.run(kick_enemy1), Routine::start_phase);
  int last_drawn = -1;
  for (int i = 82; i < 164; ++i)
    if (w.host.seen[static_cast<std::size_t>(i)].enemy1_y < 171) last_drawn = i;
  EXPECT_NEAR(w.host.seen[static_cast<std::size_t>(last_drawn)].enemy1_y, 169.2f, 0.05f);
  // Its last picture, at 169, ends above row 186; the next heights (about 174 and 179) would
  // still fit the screen and are left out by the guard.
  EXPECT_TRUE(testing::blank_below(w.pc.screen(), 100, 120, 186));
}

TEST(Kick, TheKickThatBringsTheTallyToThePhaseWinsIt) {
  const struct {
    const char* what;
    float phase, tally;
    Routine next;
    float phase_after, tally_after, pow_hits_after, frozen_after;
  } cases[] = {
      {"phase 1, first kick", 1, 0, Routine::main_loop, 1, 0.5f, 2, 0},
      {"phase 1, second kick wins", 1, 0.5f, Routine::start_phase, 2, 0, 0, 1},
      {"phase 2, second kick: play goes on", 2, 0.5f, Routine::main_loop, 2, 1, 2, 0},
      {"phase 2, fourth kick would win", 2, 1.5f, Routine::start_phase, 3, 0, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WatchedGame w;
    GameState& s = w.g.s;
    put_on_floor(s);
    s.phase = c.phase, s.kick_tally = c.tally, s.pow_hits = 2;
    EXPECT_EQ(w.run(kick_enemy2), c.next);
    EXPECT_EQ(s.phase, c.phase_after);
    EXPECT_EQ(s.kick_tally, c.tally_after);
    EXPECT_EQ(s.pow_hits, c.pow_hits_after);
    EXPECT_EQ(s.world_frozen, c.frozen_after);
    if (c.next == Routine::main_loop) {
      EXPECT_TRUE(testing::blank_below(w.pc.screen(), 0, 319, 0)) << "the screen is cleared";
    }
  }
}

}  // namespace
}  // namespace qolt
