// The drawing interpreter and sprite placement: the per-frame level lines, a fill, and the two
// placement modes of a 24x29 picture.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "platform/draw.hpp"
#include "platform/screen.hpp"
#include "platform/sprite.hpp"

namespace {

// The floor and platforms, redrawn at every world update.
constexpr const char* level_lines =
    "C9BM0,178R319BU40L106BL107L106BU35R40BR40BU5R160BD5BR40R39BU40L106BL107L106";

struct Bench {
  Bench() {
    screen.set_mode(qolt::ScreenMode::graphics256);
    qolt::draw(screen, "C5BM40,40R60D60L60U60BM0,0R24D28L24U28BM5,5P6,5");
    qolt::capture(screen, 0, 0, 23, 28, image);
  }
  qolt::MachineTime time{0, 1.0};
  qolt::Screen screen{time};
  qolt::SpriteImage image{800};
};

void BM_level_lines(benchmark::State& state) {
  Bench b;
  for (auto _ : state) {
    qolt::draw(b.screen, level_lines);
    benchmark::DoNotOptimize(b.screen.pixel_data());
  }
}
BENCHMARK(BM_level_lines);

// A 59x59 box interior, painted in alternating colours so that every pass paints it all.
void BM_fill_box(benchmark::State& state) {
  Bench b;
  bool odd = false;
  for (auto _ : state) {
    qolt::draw(b.screen, odd ? "BM70,70P7,5" : "BM70,70P8,5");
    odd = !odd;
    benchmark::DoNotOptimize(b.screen.pixel_data());
  }
}
BENCHMARK(BM_fill_box);

// The whole screen, without a border, for the worst case.
void BM_fill_screen(benchmark::State& state) {
  Bench b;
  bool odd = false;
  for (auto _ : state) {
    qolt::draw(b.screen, odd ? "BM200,150P7,1" : "BM200,150P8,1");
    odd = !odd;
    benchmark::DoNotOptimize(b.screen.pixel_data());
  }
}
BENCHMARK(BM_fill_screen);

void BM_place_copy(benchmark::State& state) {
  Bench b;
  for (auto _ : state) {
    qolt::place(b.screen, 150.5f, 100.0f, b.image, qolt::PlaceMode::copy);
    benchmark::DoNotOptimize(b.screen.pixel_data());
  }
}
BENCHMARK(BM_place_copy);

void BM_place_exclusive_or(benchmark::State& state) {
  Bench b;
  for (auto _ : state) {
    qolt::place(b.screen, 150.5f, 100.0f, b.image, qolt::PlaceMode::exclusive_or);
    benchmark::DoNotOptimize(b.screen.pixel_data());
  }
}
BENCHMARK(BM_place_exclusive_or);

// Turned moves: the fireball pictures are drawn this way.
void BM_turned_moves(benchmark::State& state) {
  Bench b;
  for (auto _ : state) {
    qolt::draw(b.screen, "TA30BM100,100R10D10L10U10TA0");
    benchmark::DoNotOptimize(b.screen.pixel_data());
  }
}
BENCHMARK(BM_turned_moves);

}  // namespace

BENCHMARK_MAIN();
