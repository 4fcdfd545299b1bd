// How the emulated PC's speed feels in play, in machine time: how soon a held jump button
// starts the jump, how many world updates run per second, and how fast the figure walks.
//
// The jump button's latch is set only at a clock tick (about every 54.9 ms) and cleared by every
// read; the player frame reads it at its steps 2 and 13 without using the value, so a held
// button starts a jump only when a tick falls between the reads of steps 2 and 8, or 13 and 15.
// How often that happens rests on the machine time that passes inside the frame, mostly in its
// joystick measurements. These benchmarks play phase 1 with both enemies walking and the
// fireball crossing, press the button at spread-out moments, and report the figures as counters
// (machine time; the benchmark's own timing is how fast the emulation runs).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <vector>

#include "game/game.hpp"
#include "host/stick.hpp"
#include "platform/pc.hpp"
#include "player/player.hpp"

namespace {

using qolt::Nanos;
constexpr Nanos second = qolt::MachineTime::second;
constexpr Nanos ms = second / 1000;
constexpr int rest = 75;

struct StopPlay {};

// Watches the game every 0.2 ms of machine time and ends the run when its time is up.
class PlayHost : public qolt::Host {
 public:
  Nanos sync(qolt::Pc& pc, Nanos now) override {
    if (now >= stop_at) throw StopPlay{};
    if (keep_clear) keep_clear();
    if (watch) watch(pc, now);
    return now + 200'000;
  }
  Nanos stop_at = INT64_MAX;
  std::function<void()> keep_clear;
  std::function<void(qolt::Pc&, Nanos)> watch;
};

// Phase 1 under way: both enemies walking their circuits, the fireball crossing, the figure on
// the floor between the lower ledges and clear of the POW block, so that a jump rises its full
// height and comes back.
class Play {
 public:
  explicit Play(double speed) : pc(host, qolt::PcConfig{12 * 3600 * second, speed}), g(pc) {
    pc.set_mode(qolt::ScreenMode::graphics256);
    pc.build_sprites();
    pc.clear_screen();
    pc.joystick().set_axes(rest, rest);
    pc.stick(0);  // the button latches run from the first joystick read on
    qolt::GameState& s = g.s;
    s.stick_x_rest = s.stick_y_rest = rest;
    s.joystick_on = 1;
    s.top_score = 10000;
    s.phase = 1;
    s.lives = 2;
    s.phase_ticks = 600;
    s.fireball_on = 1, s.fireball_state = 1, s.fireball_x = 0, s.fireball_y = 40, s.fireball_frame = 1;
    s.enemy1_on = 1, s.enemy1_x = 10, s.enemy1_y = 44, s.enemy1_dir = "R";
    s.enemy2_on = 1, s.enemy2_x = 290, s.enemy2_y = 44, s.enemy2_dir = "L";
    s.player_x = base_x, s.player_y = base_y, s.player_dir = "R";
    host.keep_clear = [this] { keep_clear(); };
  }

  // Runs passes of the main loop for `seconds` of machine time. A contact does not end play
  // here: the enemy that touched the figure goes back to its pipe, or the fireball moves on,
  // and `on_contact` is told (a figure caught in the air is put back on the floor).
  void run_for(double seconds) {
    host.stop_at = pc.time().now() + static_cast<Nanos>(seconds * static_cast<double>(second));
    try {
      for (;;) {
        try {
          pass();
        } catch (const qolt::Transfer&) {
          clear_contact();
          if (on_contact) on_contact();
        }
      }
    } catch (const StopPlay&) {
    }
    host.stop_at = INT64_MAX;
  }

  static constexpr float base_x = 110, base_y = 153;
  PlayHost host;
  qolt::Pc pc;
  qolt::Game g;
  std::function<void()> on_contact;

 private:
  void pass() {
    pc.locate(1, 30);
    pc.print_text("P =", false);
    pc.print_number(g.s.phase, true);
    qolt::update_world(g);
    qolt::player_frame(g);
    qolt::update_world(g);
    qolt::player_frame(g);
  }

  // Play goes on undisturbed: an enemy that comes near the figure goes back to its pipe, and
  // the fireball skips past it, before they can touch it. They still walk, cross and are drawn
  // as in play, so the world update costs what it costs in a game.
  void keep_clear() {
    qolt::GameState& s = g.s;
    auto near = [&](float x, float y) { return std::abs(x - s.player_x) < 40 && std::abs(y - s.player_y) < 40; };
    if (near(s.enemy1_x, s.enemy1_y)) {
      s.enemy1_x = 10, s.enemy1_y = 44, s.enemy1_dir = "R", s.enemy1_flipped = 0;
    }
    if (near(s.enemy2_x, s.enemy2_y)) {
      s.enemy2_x = 290, s.enemy2_y = 44, s.enemy2_dir = "L", s.enemy2_flipped = 0;
    }
    const float dx = s.fireball_x - s.player_x, dy = s.fireball_y - s.player_y;
    if (dx > -25 && dx < 30 && dy > -30 && dy < 40) s.fireball_x = std::min(s.fireball_x + 60, 308.0f);
  }

  void clear_contact() {
    qolt::GameState& s = g.s;
    s.world_frozen = 0;
    if (s.player_y != base_y) s.player_y = base_y;
    if (qolt::touches_player(s, s.enemy1_x, s.enemy1_y)) {
      s.enemy1_x = 10, s.enemy1_y = 44, s.enemy1_dir = "R", s.enemy1_flipped = 0, s.enemy1_on = 1;
    }
    if (qolt::touches_player(s, s.enemy2_x, s.enemy2_y)) {
      s.enemy2_x = 290, s.enemy2_y = 44, s.enemy2_dir = "L", s.enemy2_flipped = 0, s.enemy2_on = 1;
    }
    const float dx = s.fireball_x - s.player_x, dy = s.fireball_y - s.player_y;
    if (dx > -5 && dx < 17 && dy > -2 && dy < 24) s.fireball_x = std::min(s.fireball_x + 40, 308.0f);
  }
};

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const double at = p * static_cast<double>(v.size() - 1);
  const auto lo = static_cast<std::size_t>(std::floor(at));
  const auto hi = std::min(lo + 1, v.size() - 1);
  return v[lo] + (v[hi] - v[lo]) * (at - static_cast<double>(lo));
}

double speed_of(const benchmark::State& state) { return static_cast<double>(state.range(0)) / 100.0; }

// Holds button B from spread-out moments and times the jump: to the jump's start (the read
// that finds the latch set) and to the figure leaving the floor (one world update and one
// clock tick later).
void BM_JumpLatency(benchmark::State& state) {
  constexpr int presses = 400;
  for (auto _ : state) {
    Play play(speed_of(state));
    qolt::GameState& s = play.g.s;
    std::mt19937 random(20240531);
    std::uniform_int_distribution<Nanos> pause(350 * ms, 1350 * ms);
    enum class Phase { waiting, held, in_air } phase = Phase::waiting;
    Nanos next_press = play.pc.time().now() + 500 * ms, pressed_at = 0, called_at = 0, still_since = 0;
    float last_y = s.player_y;
    std::vector<double> to_call, to_leave;
    int discarded = 0;
    auto release = [&](Nanos now) { play.pc.joystick().set_button(1, false, now); };
    play.on_contact = [&] {
      if (phase != Phase::waiting) {
        ++discarded;
        release(play.pc.time().now());
        phase = Phase::waiting;
        next_press = play.pc.time().now() + pause(random);
      }
    };
    play.host.watch = [&](qolt::Pc& pc, Nanos now) {
      if (s.player_y != last_y) still_since = now, last_y = s.player_y;
      switch (phase) {
        case Phase::waiting:
          if (now >= next_press) {
            s.jump_step = 0;
            called_at = 0;
            pc.joystick().set_button(1, true, now);
            pressed_at = now;
            phase = Phase::held;
          }
          break;
        case Phase::held:
          if (called_at == 0 && s.jump_step == 5) called_at = now;
          if (s.player_y < Play::base_y) {
            to_call.push_back(static_cast<double>(called_at - pressed_at) / 1e6);
            to_leave.push_back(static_cast<double>(now - pressed_at) / 1e6);
            release(now);
            phase = Phase::in_air;
          }
          break;
        case Phase::in_air:
          if (s.player_y == Play::base_y && now - still_since > 100 * ms) {
            phase = Phase::waiting;
            next_press = now + pause(random);
            if (static_cast<int>(to_leave.size()) >= presses) play.host.stop_at = now;
          }
          break;
      }
    };
    play.run_for(3600);
    state.counters["median_ms"] = percentile(to_leave, 0.5);
    state.counters["p95_ms"] = percentile(to_leave, 0.95);
    state.counters["max_ms"] = percentile(to_leave, 1.0);
    state.counters["call_median_ms"] = percentile(to_call, 0.5);
    state.counters["call_p95_ms"] = percentile(to_call, 0.95);
    state.counters["presses"] = static_cast<double>(to_leave.size());
    state.counters["discarded"] = discarded;
  }
}
// The argument is the machine's speed in percent (as --speed): 100 is the reference machine;
// the others show how near the frame's length comes to the clock tick's on a slower or faster PC.
BENCHMARK(BM_JumpLatency)->Arg(100)->Arg(90)->Arg(95)->Arg(105)->Arg(110)->Iterations(1)->Unit(benchmark::kMillisecond);

// Taps of the jump button at spread-out moments in play: how many start a jump, by the tap's
// length, as the player makes them (the port sees the tap as it is) and as the real-time host
// hands them to the port (every press lasts at least PressStretcher::min_press). The first
// argument is the tap's length in milliseconds, the second 1 for the host's rule.
void BM_TapJumps(benchmark::State& state) {
  constexpr int taps = 400;
  const Nanos length = state.range(0) * ms;
  const bool stretched = state.range(1) != 0;
  for (auto _ : state) {
    Play play(1.0);
    qolt::GameState& s = play.g.s;
    std::mt19937 random(19930407);
    std::uniform_int_distribution<Nanos> pause(350 * ms, 1350 * ms);
    qolt::PressStretcher presses;
    bool shown = false;
    Nanos next_tap = play.pc.time().now() + 500 * ms, tapped_at = -1, still_since = 0;
    float last_y = s.player_y;
    int made = 0, jumped = 0;
    play.on_contact = [&] { tapped_at = -1; };
    play.host.watch = [&](qolt::Pc& pc, Nanos now) {
      if (s.player_y != last_y) still_since = now, last_y = s.player_y;
      const bool held = tapped_at >= 0 && now < tapped_at + length;
      const bool down = stretched ? presses.shown(1, held, now) : held;
      if (down != shown) pc.joystick().set_button(1, down, now);
      shown = down;
      if (tapped_at < 0) {
        // On the floor and still for a while: the next tap.
        if (now >= next_tap && s.player_y == Play::base_y && now - still_since > 100 * ms && !shown) {
          tapped_at = now;
          ++made;
        }
        return;
      }
      if (s.player_y < Play::base_y) {
        ++jumped;
        tapped_at = -1;
      } else if (now > tapped_at + 1500 * ms) {
        tapped_at = -1;  // no jump came of it
      } else {
        return;
      }
      next_tap = now + pause(random);
      if (made >= taps) play.host.stop_at = now;
    };
    play.run_for(3600);
    state.counters["taps"] = made;
    state.counters["jumps_percent"] = made ? 100.0 * jumped / made : 0;
  }
}
BENCHMARK(BM_TapJumps)
    ->ArgsProduct({{1, 20, 50, 70, 100, 150, 200, 300}, {0, 1}})
    ->ArgNames({"tap_ms", "host"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// World updates per second and walking speed, standing still and walking right along the
// floor (wrapping at the edges).
void BM_PlayPace(benchmark::State& state) {
  constexpr double seconds = 60;
  for (auto _ : state) {
    Play still(speed_of(state));
    std::uint64_t before = still.g.world_updates;
    still.run_for(seconds);
    state.counters["updates_per_s_standing"] = static_cast<double>(still.g.world_updates - before) / seconds;

    Play walking(speed_of(state));
    qolt::GameState& s = walking.g.s;
    walking.pc.joystick().set_axes(140, rest);
    double walked = 0;
    float last_x = s.player_x;
    walking.host.watch = [&](qolt::Pc&, Nanos) {
      float dx = s.player_x - last_x;
      if (dx < -200) dx += 289;  // came in at the left edge: 292 is 3 again
      if (dx > 0) walked += dx;
      last_x = s.player_x;
    };
    before = walking.g.world_updates;
    walking.run_for(seconds);
    state.counters["updates_per_s_walking"] = static_cast<double>(walking.g.world_updates - before) / seconds;
    state.counters["walk_px_per_s"] = walked / seconds;
  }
}
BENCHMARK(BM_PlayPace)->Arg(100)->Arg(90)->Arg(95)->Arg(105)->Arg(110)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
