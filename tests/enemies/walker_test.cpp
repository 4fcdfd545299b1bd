// The enemy walkers: their circuit of the level, the wraps at the screen edges, the contact test
// made by the step, and the recovery after a POW strike (also across midnight).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "enemies/enemies.hpp"
#include "support/test_host.hpp"

namespace qolt {
namespace {

using testing::GameBench;

struct Spot {
  float x, y;
  std::string dir;
  bool operator==(const Spot&) const = default;
};
void PrintTo(const Spot& s, std::ostream* os) { *os << "(" << s.x << ", " << s.y << ", " << s.dir << ")"; }

Spot enemy1(const GameState& s) { return {s.enemy1_x, s.enemy1_y, s.enemy1_dir}; }
Spot enemy2(const GameState& s) { return {s.enemy2_x, s.enemy2_y, s.enemy2_dir}; }

// Both enemies just come out of their pipes, as the world update lets them in, with the player
// far out of reach and the POW timer off.
void enter_both(GameState& s) {
  s.player_x = 1000;
  s.player_y = 1000;
  s.pow_recovery_on = 0;
  s.enemy1_on = 1, s.enemy1_x = 10, s.enemy1_y = 44, s.enemy1_dir = "R", s.enemy1_flipped = 0;
  s.enemy2_on = 1, s.enemy2_x = 290, s.enemy2_y = 44, s.enemy2_dir = "L", s.enemy2_flipped = 0;
}

// Position after each step, index k = after step k (index 0: the entry point).
std::vector<Spot> circuit(int steps, void (*step)(Game&), Spot (*where)(const GameState&)) {
  GameBench b;
  enter_both(b.g.s);
  std::vector<Spot> out{where(b.g.s)};
  for (int k = 1; k <= steps; ++k) {
    step(b.g);
    out.push_back(where(b.g.s));
  }
  return out;
}

struct CircuitCase {
  int step;
  Spot before, after;
  const char* what;
};

TEST(EnemyWalker, Enemy1WalksTheCircuitFromItsEntry) {
  const CircuitCase cases[] = {
      {1, {10, 44, "R"}, {12, 46, "R"}, "sinks out of the upper left pipe"},
      {51, {110, 46, "R"}, {112, 50, "R"}, "starts to fall through the top gap"},
      {62, {132, 80, "R"}, {134, 81, "R"}, "lands on the middle platform"},
      {115, {238, 81, "R"}, {240, 84, "R"}, "leaves the middle platform"},
      {134, {276, 120, "R"}, {278, 121, "R"}, "lands on the right lower platform"},
      {146, {300, 121, "R"}, {2, 121, "R"}, "wraps to the left edge"},
      {198, {104, 121, "R"}, {106, 124, "R"}, "falls through the lower gap"},
      {217, {142, 160, "R"}, {144, 161, "R"}, "lands on the floor"},
      {287, {282, 161, "R"}, {282, 45, "L"}, "goes into the lower right pipe"},
      {574, {10, 161, "L"}, {10, 45, "R"}, "goes into the lower left pipe"},
      {575, {10, 45, "R"}, {12, 46, "R"}, "back on the top platform, as after step 1"},
  };
  const auto path = circuit(600, enemy1_step, enemy1);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(path[c.step - 1], c.before) << "before step " << c.step;
    EXPECT_EQ(path[c.step], c.after) << "after step " << c.step;
  }
  for (int k = 1; k + 574 < static_cast<int>(path.size()); ++k) {
    ASSERT_EQ(path[k], path[k + 574]) << "the circuit repeats every 574 steps; step " << k;
  }
}

TEST(EnemyWalker, Enemy2WalksTheMirrorHalfFirst) {
  const CircuitCase cases[] = {
      {1, {290, 44, "L"}, {288, 46, "L"}, "sinks out of the upper right pipe"},
      {58, {176, 80, "L"}, {174, 81, "L"}, "lands on the middle platform"},
      {146, {0, 121, "L"}, {298, 121, "L"}, "wraps to the right edge"},
      {215, {162, 160, "L"}, {160, 161, "L"}, "lands on the floor"},
      {291, {10, 161, "L"}, {10, 45, "R"}, "goes into the lower left pipe"},
  };
  const auto path = circuit(1200, enemy2_step, enemy2);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(path[c.step - 1], c.before) << "before step " << c.step;
    EXPECT_EQ(path[c.step], c.after) << "after step " << c.step;
  }
  // From its fifth step on, enemy 2 is where enemy 1 is 283 steps after its own entry.
  const auto path1 = circuit(1200 + 283, enemy1_step, enemy1);
  for (int k = 5; k <= 1200; ++k) ASSERT_EQ(path[k], path1[k + 283]) << "enemy 2's step " << k;
}

TEST(EnemyWalker, AnOverturnedEnemyStandsStillButKeepsFalling) {
  GameBench b;
  GameState& s = b.g.s;
  enter_both(s);
  s.enemy1_flipped = 1, s.enemy1_x = 150, s.enemy1_y = 60;
  enemy1_step(b.g);
  EXPECT_EQ(enemy1(s), (Spot{150, 63, "R"})) << "3 pixels a step towards the middle platform";
  for (int k = 0; k < 20; ++k) enemy1_step(b.g);
  EXPECT_EQ(enemy1(s), (Spot{150, 81, "R"})) << "lands on the middle platform, still overturned";
  EXPECT_EQ(s.enemy1_flipped, 1);
}

// Walking off an edge removes the pose left there by the exclusive-or placement of the same
// picture, and the enemy comes in at the other edge.
TEST(EnemyWalker, WrapsRemoveThePoseLeftAtTheEdge) {
  struct Case {
    float x;
    const char* dir;
    int gone_x;      // box whose picture the wrap removes
    int shown_x;     // box of the pose placed after the wrap
    SpriteId shown;
    float after_x;
  };
  const Case cases[] = {
      {299, "R", 299, 0, SpriteId::enemy_b, 1},
      {0, "L", 0, 299, SpriteId::enemy_a, 298},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dir);
    GameBench b;
    GameState& s = b.g.s;
    enter_both(s);
    s.enemy1_x = c.x, s.enemy1_y = 121, s.enemy1_dir = c.dir;
    enemy1_step(b.g);
    EXPECT_EQ(s.enemy1_x, c.after_x);
    const SpriteImage& shown = b.pc.sprites()[c.shown];
    for (int j = 0; j < 21; ++j) {
      for (int i = 0; i < 21; ++i) {
        ASSERT_EQ(b.pc.screen().pixel(c.gone_x + i, 121 + j), 0) << i << "," << j;
        ASSERT_EQ(b.pc.screen().pixel(c.shown_x + i, 121 + j), shown.pixel(i, j)) << i << "," << j;
      }
    }
  }
}

struct ContactCase {
  float player_dx, player_dy;  // player position minus enemy position
  bool touches;
};

// The box is -18 < dx < 12 and -20 < dy < 9, all strict, on the position before the step moves
// the enemy: one standing at x 300 about to wrap still touches a player at x 283..311.
TEST(EnemyWalker, StepTestsContactBeforeItMoves) {
  const ContactCase cases[] = {
      {11, 0, true},  {12, 0, false}, {-17, 0, true}, {-18, 0, false},
      {0, 8, true},   {0, 9, false},  {0, -19, true}, {0, -20, false},
  };
  const struct {
    float x;
    const char* dir;
  } enemies[] = {{150, "R"}, {150, "L"}, {300, "R"}};
  for (const auto& e : enemies) {
    for (const auto& c : cases) {
      for (const float flipped : {0.0f, 1.0f}) {
        for (const int n : {1, 2}) {
          SCOPED_TRACE(::testing::Message() << "enemy " << n << " at " << e.x << e.dir << " flipped " << flipped
                                            << " dx " << c.player_dx << " dy " << c.player_dy);
          GameBench b;
          GameState& s = b.g.s;
          enter_both(s);
          float& x = n == 1 ? s.enemy1_x : s.enemy2_x;
          float& y = n == 1 ? s.enemy1_y : s.enemy2_y;
          (n == 1 ? s.enemy1_dir : s.enemy2_dir) = e.dir;
          (n == 1 ? s.enemy1_flipped : s.enemy2_flipped) = flipped;
          x = e.x, y = 121;
          s.player_x = e.x + c.player_dx;
          s.player_y = 121 + c.player_dy;
          const Routine expected = flipped == 0 ? Routine::player_caught
                                   : n == 1     ? Routine::kick_enemy1
                                                : Routine::kick_enemy2;
          try {
            n == 1 ? enemy1_step(b.g) : enemy2_step(b.g);
            EXPECT_FALSE(c.touches) << "no transfer";
          } catch (const Transfer& t) {
            EXPECT_TRUE(c.touches) << "went on to " << routine_name(t.to);
            EXPECT_EQ(t.to, expected);
            EXPECT_EQ(x, e.x) << "the step ends at the contact, before its move";
          }
        }
      }
    }
  }
}

// --- Recovery after a POW strike ---

// Lets machine time run on by `seconds` and then to the start of the next clock tick, so that a
// test's own clock reading and the step's reading fall in the same tick.
void let_time_pass(Pc& pc, double seconds) {
  MachineTime& t = pc.time();
  t.advance_to(t.now() + static_cast<Nanos>(seconds * 1e9));
  t.advance_to(t.next_tick_after(t.now()));
}

// A strike time whose distance to `reading`, taken in single precision as the game takes it, is
// exactly `since`.
float strike_time(float reading, float since) {
  float p = reading - since;
  for (int k = 0; k < 8 && reading - p != since; ++k) p = std::nextafter(p, reading - p > since ? reading : -1e9f);
  EXPECT_EQ(reading - p, since) << "no strike time " << since << " s before " << reading;
  return p;
}

struct RecoveryCase {
  const char* what;
  float flipped1, flipped2, recovery_on;
  float since_strike;  // seconds between the strike and the steps
  float after1, after2, after_recovery_on;
};

TEST(EnemyRecovery, EnemiesGetUpAfterTheTimeRunsOut) {
  const RecoveryCase cases[] = {
      {"both overturned, time not yet up", 1, 1, 1, 5, 1, 1, 1},
      {"both overturned, time up", 1, 1, 1, 11, 0, 0, 0},
      {"exactly 10 s is past the threshold", 1, 1, 1, 10, 0, 0, 0},
      {"the threshold itself is not past it", 1, 1, 1, 9.999999f, 1, 1, 1},
      {"enemy 1 upright: the timer stays on", 0, 1, 1, 11, 0, 0, 1},
      {"overturned by head-bumps with the timer off", 1, 1, 0, 11, 1, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Early in the day the clock reading is small enough for the distance to hold the threshold.
    GameBench b(1 * MachineTime::second);
    GameState& s = b.g.s;
    enter_both(s);
    s.enemy1_flipped = c.flipped1, s.enemy2_flipped = c.flipped2, s.pow_recovery_on = c.recovery_on;
    let_time_pass(b.pc, 0);
    s.pow_hit_time = strike_time(b.pc.clock(), c.since_strike);
    enemy2_step(b.g);
    enemy1_step(b.g);
    EXPECT_EQ(s.enemy1_flipped, c.after1);
    EXPECT_EQ(s.enemy2_flipped, c.after2);
    EXPECT_EQ(s.pow_recovery_on, c.after_recovery_on);
  }
}

TEST(EnemyRecovery, WithTheTimerLeftOnEnemy2CannotStayOverturned) {
  GameBench b;
  GameState& s = b.g.s;
  enter_both(s);
  s.pow_hit_time = b.pc.clock();
  s.pow_recovery_on = 1;
  let_time_pass(b.pc, 11);
  for (int k = 0; k < 3; ++k) {
    s.enemy2_flipped = 1;  // a head-bump between two steps
    enemy2_step(b.g);
    EXPECT_EQ(s.enemy2_flipped, 0) << "step " << k;
    EXPECT_EQ(s.pow_recovery_on, 1);
    enemy1_step(b.g);
  }
  // Enemy 1 bumped over then is set upright on its next step, which clears the timer.
  s.enemy1_flipped = 1;
  enemy1_step(b.g);
  EXPECT_EQ(s.enemy1_flipped, 0);
  EXPECT_EQ(s.pow_recovery_on, 0);
  s.enemy2_flipped = 1;
  enemy2_step(b.g);
  EXPECT_EQ(s.enemy2_flipped, 1) << "the timer is off";
}

// A strike at 23:59:55 is followed by readings after midnight that are smaller than the strike's
// reading; the enemies still get up about ten seconds after the strike.
TEST(EnemyRecovery, EnemiesGetUpAcrossMidnight) {
  const struct {
    double seconds_later;
    float flipped_after;
  } cases[] = {{4, 1}, {9, 1}, {11, 0}, {60, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seconds_later);
    GameBench b((23 * 3600 + 59 * 60 + 50) * MachineTime::second);
    GameState& s = b.g.s;
    enter_both(s);
    const Nanos to_strike = (23 * 3600 + 59 * 60 + 55) * MachineTime::second -
                            b.pc.time().time_of_day(b.pc.time().now());
    let_time_pass(b.pc, static_cast<double>(to_strike) / 1e9);
    s.pow_hit_time = b.pc.clock();
    ASSERT_GT(s.pow_hit_time, 86394.0f);
    s.pow_recovery_on = 1, s.enemy1_flipped = 1, s.enemy2_flipped = 1;
    let_time_pass(b.pc, c.seconds_later);
    if (c.seconds_later > 5) {
      ASSERT_LT(b.pc.clock(), s.pow_hit_time) << "past midnight";
    }
    enemy2_step(b.g);
    enemy1_step(b.g);
    EXPECT_EQ(s.enemy1_flipped, c.flipped_after);
    EXPECT_EQ(s.enemy2_flipped, c.flipped_after);
    EXPECT_EQ(s.pow_recovery_on, c.flipped_after);
  }
}

}  // namespace
}  // namespace qolt
