// The two enemy walkers: a step of two half-steps, the drops through the level, the wraps at the
// screen edges, and the recovery that sets enemies upright again after a POW strike.
#include <string>

#include "enemies/enemies.hpp"
#include "enemies/walker_pictures.hpp"
#include "player/player.hpp"

namespace qolt {

void enemy1_drop(Game& g) { g.s.enemy1_y = g.s.enemy1_y + 1; }
void enemy2_drop(Game& g) { g.s.enemy2_y = g.s.enemy2_y + 1; }

namespace {

// The fields of one enemy: both walkers run the same step on their own fields.
struct Walker {
  int number;  // 1 or 2, for the contact test
  float& x;
  float& y;
  std::string& dir;
  const float& flipped;
  void (*drop)(Game&);
};

Walker walker(Game& g, int n) {
  GameState& s = g.s;
  if (n == 1) return Walker{1, s.enemy1_x, s.enemy1_y, s.enemy1_dir, s.enemy1_flipped, enemy1_drop};
  return Walker{2, s.enemy2_x, s.enemy2_y, s.enemy2_dir, s.enemy2_flipped, enemy2_drop};
}

// The largest single-precision number below 10: the enemies get up a hair before 10 s.
constexpr float recovery_seconds = 9.999999f;
static_assert(recovery_seconds == 10.0f - 0x1p-20f && recovery_seconds < 10.0f);
constexpr float seconds_per_day = 86400;

// True once the POW strike lies more than the recovery time in the past. The clock counts
// seconds since midnight, so a strike just before midnight is a day's worth ahead of a reading
// taken after it; without the correction those enemies would never stand up again.
bool recovery_due(Game& g) {
  float since_strike = g.pc.clock() - g.s.pow_hit_time;
  if (since_strike < 0) since_strike = since_strike + seconds_per_day;
  return since_strike > recovery_seconds;
}

// Rules tested one after another, each on the position the rules before it left. With the
// second pixel of the fall from the top platforms (first half-step only), that fall runs 3
// pixels a step and every other fall 2; each fall stops exactly on a level's rest height.
void apply_drops(Game& g, Walker& w, bool first_half) {
  if (w.y == 46 && w.x > 110 && w.x < 198) w.drop(g);  // off the top platforms, middle gap
  if (w.y < 46) w.drop(g);                            // out of an upper pipe
  if (w.y > 46 && w.y < 81) w.drop(g);                // falling to the middle platform
  if (w.y == 81 && w.x > 238) w.drop(g);              // off the middle platform's right end
  if (w.y == 81 && w.x < 80) w.drop(g);               // off its left end
  if (first_half && w.y > 46 && w.y < 81) w.drop(g);  // the same fall's second pixel
  if (w.y > 81 && w.y < 121) w.drop(g);               // falling to the lower platforms
  if (w.y == 121 && w.x > 104 && w.x < 200) w.drop(g);  // off the lower platforms, middle gap
  if (w.y > 121 && w.y < 161) w.drop(g);              // falling to the floor
  // Into a lower pipe and out of the upper pipe above it, walking back.
  if (w.y == 161 && w.x > 282) {
    w.dir = "L";
    w.y = pipe_exit_y;
  }
  if (w.y == 161 && w.x < 10) {
    w.dir = "R";
    w.y = pipe_exit_y;
  }
}

void half_step(Game& g, Walker& w, const HalfStepPictures& p, bool first_half) {
  Pc& pc = g.pc;
  // Walking off an edge: the pose left at that edge is removed and the enemy comes in at the
  // other one. The wraps come first, so every picture below lies on the screen.
  if (w.x == 300) {
    pc.place(299, w.y, p.left_at_right_edge, PlaceMode::exclusive_or);
    w.x = 0;
  }
  if (w.x == -1) {
    pc.place(0, w.y, p.left_at_left_edge, PlaceMode::exclusive_or);
    w.x = 299;
  }
  const bool right = w.dir == "R";
  if (w.flipped == 0) {
    pc.place(w.x, w.y, right ? p.walking_right : p.walking_left, PlaceMode::copy);
    w.x = w.x + (right ? 1.0f : -1.0f);
  } else {
    const std::optional<SpriteId>& lying = right ? p.overturned_right : p.overturned_left;
    if (lying) pc.place(w.x, w.y, *lying, PlaceMode::copy);
  }
  apply_drops(g, w, first_half);
}

// The step shared by both enemies, after the recovery rule: the contact test on the position
// before the move, then the two half-steps. No picture is erased: each copy-mode placement
// covers the last one with its blank margin.
void walk(Game& g, Walker w) {
  enemy_contact(g, w.number);
  half_step(g, w, first_half_step, true);
  half_step(g, w, second_half_step, false);
}

}  // namespace

void enemy2_step(Game& g) {
  GameState& s = g.s;
  // The clock is read on every step, whatever the flags, as the game's test reads it. Enemy 2
  // does not clear the timer: while it stays on, enemy 2 is set upright every step.
  const bool due = recovery_due(g);
  if (s.pow_recovery_on == 1 && due) s.enemy2_flipped = 0;
  walk(g, walker(g, 2));
}

void enemy1_step(Game& g) {
  GameState& s = g.s;
  const bool due = recovery_due(g);
  if (s.enemy1_flipped == 1 && s.pow_recovery_on == 1 && due) {
    s.enemy1_flipped = 0;
    s.pow_recovery_on = 0;
  }
  walk(g, walker(g, 1));
}

}  // namespace qolt
