// The cost of one world update in play: status line, level, pipes, POW block, fireball, life
// icons and both enemies walking (about 7,000 pixel writes).
#include <benchmark/benchmark.h>

#include <cstdint>

#include "game/game.hpp"
#include "platform/pc.hpp"

namespace {

class IdleHost : public qolt::Host {
 public:
  qolt::Nanos sync(qolt::Pc&, qolt::Nanos) override { return INT64_MAX; }
};

void BM_UpdateWorldInPlay(benchmark::State& state) {
  IdleHost host;
  qolt::Pc pc(host, qolt::PcConfig{});
  qolt::Game g(pc);
  pc.set_mode(qolt::ScreenMode::graphics256);
  pc.build_sprites();
  pc.clear_screen();
  qolt::GameState& s = g.s;
  s.top_score = 10000;
  s.lives = 2;
  s.phase = 1;
  s.phase_ticks = 1000;  // past the entries: both enemies and the fireball are in play
  s.player_x = 1000;     // out of everyone's reach
  s.player_y = 1000;
  s.enemy1_on = 1, s.enemy1_x = 10, s.enemy1_y = 44, s.enemy1_dir = "R";
  s.enemy2_on = 1, s.enemy2_x = 290, s.enemy2_y = 44, s.enemy2_dir = "L";
  s.fireball_on = 1, s.fireball_y = 40;
  const qolt::Nanos start = pc.time().now();
  for (auto _ : state) {
    qolt::update_world(g);
    benchmark::ClobberMemory();
  }
  state.counters["machine_ms_per_update"] = benchmark::Counter(
      static_cast<double>(pc.time().now() - start) / 1e6 / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_UpdateWorldInPlay);

}  // namespace

BENCHMARK_MAIN();
