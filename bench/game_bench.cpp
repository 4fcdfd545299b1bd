// The game's costs in one program, so that their ratios are read from a single run:
//  - building the sprite catalogue (start-up paints and captures the 24 pictures);
//  - one world update in play, both enemies walking and the fireball crossing;
//  - one jump from the floor, the world running at every rise and drop;
//  - a minute of headless play: start-up, the menu, and game A driven by a script;
//  - a plain copy of as many bytes as a world update writes pixels: the memory-bound floor
//    that the world update is compared against.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <sstream>
#include <vector>

#include "game/game.hpp"
#include "host/headless/headless_runner.hpp"
#include "host/headless/script.hpp"
#include "platform/errors.hpp"
#include "platform/pc.hpp"
#include "player/player.hpp"

namespace {

class IdleHost : public qolt::Host {
 public:
  qolt::Nanos sync(qolt::Pc&, qolt::Nanos) override { return INT64_MAX; }
};

// A PC on the 256-colour screen with the pictures built, and a game in the middle of phase 1:
// both enemies on the top platforms, the fireball enabled, the player standing on the floor
// with the joystick at rest.
struct Field {
  IdleHost host;
  qolt::Pc pc{host, qolt::PcConfig{}};
  qolt::Game g{pc};

  Field() {
    pc.set_mode(qolt::ScreenMode::graphics256);
    pc.build_sprites();
    pc.clear_screen();
    pc.joystick().set_axes(75, 75);
    qolt::GameState& s = g.s;
    s.top_score = 10000;
    s.lives = 2;
    s.phase = 1;
    s.joystick_on = 1;
    s.stick_x_rest = 75, s.stick_y_rest = 75, s.stick_x = 75;
    s.phase_ticks = 1000;  // past the entries: both enemies and the fireball are in play
    s.player_x = 40, s.player_y = 153, s.player_dir = "R";
    s.enemy1_on = 1, s.enemy1_x = 10, s.enemy1_y = 44, s.enemy1_dir = "R";
    s.enemy2_on = 1, s.enemy2_x = 290, s.enemy2_y = 44, s.enemy2_dir = "L";
    s.fireball_on = 1, s.fireball_y = 40;
  }
};

// The pixels one world update writes: the screen is filled with a colour the game never uses
// and the pixels that no longer hold it are counted (each pixel once, however often written).
std::size_t pixels_of_one_update() {
  Field f;
  constexpr std::uint8_t unused = 0xC7;
  std::memset(f.pc.screen().pixel_data(), unused, qolt::Screen::width * qolt::Screen::height);
  qolt::update_world(f.g);
  std::size_t n = 0;
  const std::uint8_t* p = f.pc.screen().pixel_data();
  for (int i = 0; i < qolt::Screen::width * qolt::Screen::height; ++i) n += p[i] != unused;
  return n;
}

void BM_BuildCatalogue(benchmark::State& state) {
  IdleHost host;
  qolt::Pc pc(host, qolt::PcConfig{});
  pc.set_mode(qolt::ScreenMode::graphics256);
  for (auto _ : state) {
    pc.build_sprites();
    benchmark::DoNotOptimize(pc.sprites()[qolt::SpriteId::life_icon].block().data());
  }
}
BENCHMARK(BM_BuildCatalogue)->Unit(benchmark::kMicrosecond);

void BM_UpdateWorldInPlay(benchmark::State& state) {
  Field f;
  f.g.s.player_x = 1000;  // out of everyone's reach: nothing ends the play
  f.g.s.player_y = 1000;
  const qolt::Nanos start = f.pc.time().now();
  for (auto _ : state) {
    qolt::update_world(f.g);
    benchmark::ClobberMemory();
  }
  state.counters["machine_ms"] = benchmark::Counter(static_cast<double>(f.pc.time().now() - start) / 1e6 /
                                                    static_cast<double>(state.iterations()));
  state.counters["pixels"] = static_cast<double>(pixels_of_one_update());
}
BENCHMARK(BM_UpdateWorldInPlay);

// Argument 0: as many bytes as the world update writes distinct pixels; otherwise that many bytes.
void BM_CopyPixelsOfOneUpdate(benchmark::State& state) {
  const std::size_t bytes = state.range(0) == 0 ? pixels_of_one_update() : static_cast<std::size_t>(state.range(0));
  std::vector<std::uint8_t> from(bytes, 9), to(bytes);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.counters["bytes"] = static_cast<double>(bytes);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes));
}
// 7,000: a round figure a little above the pixel writes of a world update with its overdraw
// counted, about 6,050 (of its 7.76 ms of machine time 7.01 ms go to pixels at 1.16 us each;
// tools/speed/pixel_writes.sh measures it).
BENCHMARK(BM_CopyPixelsOfOneUpdate)->Arg(0)->Arg(7000);

void BM_JumpFromTheFloor(benchmark::State& state) {
  Field f;
  // Between the lower left ledge and the POW block: nothing above stops the jump.
  f.g.s.player_x = 115;
  const qolt::GameState before = f.g.s;
  std::uint64_t updates = 0;
  const qolt::Nanos start = f.pc.time().now();
  for (auto _ : state) {
    f.g.s = before;  // a few dozen fields: small beside the jump
    const std::uint64_t u = f.g.world_updates;
    try {
      qolt::jump(f.g);
    } catch (const qolt::Transfer& t) {
      state.SkipWithError(qolt::routine_name(t.to));
      break;
    }
    updates += f.g.world_updates - u;
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["world_updates"] = static_cast<double>(updates) / n;
  state.counters["machine_ms"] = static_cast<double>(f.pc.time().now() - start) / 1e6 / n;
}
BENCHMARK(BM_JumpFromTheFloor)->Unit(benchmark::kMicrosecond);

// Start-up, the menu, game A chosen at 4 s, then a minute of walking both ways, runs and
// jumps, ended by the script at 64 s.
std::vector<qolt::ScriptEvent> minute_of_play() {
  std::ostringstream script;
  script << "0 joystick 75 75\n4 key space\n";
  for (int i = 0; i < 39; ++i) {
    const double t = 5 + 1.5 * i;
    script << t << (i % 2 ? " joystick 130 75\n" : " joystick 20 75\n");
    script << t + 0.3 << " button b down\n" << t + 0.6 << " button b up\n";
    if (i % 4 == 1) script << t + 0.7 << " button a down\n" << t + 1.2 << " button a up\n";
  }
  script << "64 end\n";
  std::vector<qolt::ScriptEvent> events;
  qolt::ScriptError error;
  if (!qolt::parse_script(script.str(), events, error)) events.clear();
  return events;
}

void BM_MinuteOfHeadlessPlay(benchmark::State& state) {
  const std::vector<qolt::ScriptEvent> events = minute_of_play();
  if (events.empty()) {
    state.SkipWithError("the play script does not parse");
    return;
  }
  std::uint64_t updates = 0;
  double virtual_seconds = 0;
  for (auto _ : state) {
    qolt::HeadlessOptions options;
    options.events = events;
    qolt::HeadlessRunner runner(std::move(options));
    const std::unique_ptr<qolt::Session> session = runner.make_session(qolt::PcConfig{});
    if (runner.run(*session) == 1) {
      state.SkipWithError(session->error_message().c_str());
      break;
    }
    updates += session->world_updates();
    virtual_seconds += static_cast<double>(session->now()) / 1e9;
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["world_updates"] = static_cast<double>(updates) / n;
  state.counters["virtual_s"] = virtual_seconds / n;
  // Virtual seconds played per second of the benchmark's time: how much faster than the PC.
  state.counters["x_real_time"] = benchmark::Counter(virtual_seconds, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MinuteOfHeadlessPlay)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
