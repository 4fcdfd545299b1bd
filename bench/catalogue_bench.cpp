// Building the whole sprite catalogue, as start-up does once: 45 draw scripts with a
// clear before most pictures, and 24 captures.
#include <benchmark/benchmark.h>

#include "platform/catalogue.hpp"
#include "platform/machine_time.hpp"
#include "platform/screen.hpp"

namespace {

void BM_build_catalogue(benchmark::State& state) {
  qolt::MachineTime time(0, 1.0);
  qolt::Screen screen(time);
  screen.set_mode(qolt::ScreenMode::graphics256);
  qolt::SpriteCatalogue catalogue;
  for (auto _ : state) {
    qolt::build_catalogue(screen, catalogue);
    benchmark::DoNotOptimize(catalogue[qolt::SpriteId::life_icon].block().data());
  }
}
BENCHMARK(BM_build_catalogue)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
