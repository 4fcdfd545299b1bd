// What the window and the page pay to bring their picture up to date with the emulated screen
// and to blow it up crisply, per picture: the screen looked at after a figure was put back in
// its place, after the level's lines were redrawn over themselves, after one palette entry
// changed (a pulsing colour), after a figure moved; and a band of 60 of the 200 rows scaled to
// the 4:3 stretch of a 960x720 window.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "host/picture.hpp"
#include "host/scaler.hpp"
#include "platform/draw.hpp"
#include "platform/screen.hpp"
#include "platform/sprite.hpp"

namespace {

constexpr const char* level_lines =
    "C9BM0,178R319BU40L106BL107L106BU35R40BR40BU5R160BD5BR40R39BU40L106BL107L106";

struct Scene {
  Scene() {
    screen.set_mode(qolt::ScreenMode::graphics256);
    qolt::draw(screen, level_lines);
    qolt::draw(screen, "C5BM40,40R23D28L23U28BM41,41P6,5");
    qolt::capture(screen, 40, 40, 63, 68, image);
    qolt::place(screen, 100, 120, image, qolt::PlaceMode::exclusive_or);
    picture.update(screen);
  }
  qolt::MachineTime time{0, 1.0};
  qolt::Screen screen{time};
  qolt::SpriteImage image{800};
  qolt::Picture picture{qolt::PixelOrder::xrgb};
};

void BM_PictureAfterAFigurePutBack(benchmark::State& state) {
  Scene s;
  for (auto _ : state) {
    qolt::place(s.screen, 100, 120, s.image, qolt::PlaceMode::exclusive_or);
    qolt::place(s.screen, 100, 120, s.image, qolt::PlaceMode::exclusive_or);
    benchmark::DoNotOptimize(s.picture.update(s.screen));
  }
}
BENCHMARK(BM_PictureAfterAFigurePutBack);

void BM_PictureAfterTheLevelRedrawn(benchmark::State& state) {
  Scene s;
  for (auto _ : state) {
    qolt::draw(s.screen, level_lines);
    benchmark::DoNotOptimize(s.picture.update(s.screen));
  }
}
BENCHMARK(BM_PictureAfterTheLevelRedrawn);

void BM_PictureAfterAPaletteEntry(benchmark::State& state) {
  Scene s;
  std::int64_t level = 0;
  for (auto _ : state) {
    s.screen.set_palette(9, (level++ & 63) << 8);
    benchmark::DoNotOptimize(s.picture.update(s.screen));
  }
}
BENCHMARK(BM_PictureAfterAPaletteEntry);

void BM_PictureAfterAFigureMoved(benchmark::State& state) {
  Scene s;
  int x = 100;
  for (auto _ : state) {
    qolt::place(s.screen, static_cast<float>(x), 120, s.image, qolt::PlaceMode::exclusive_or);
    x = x == 100 ? 102 : 100;
    qolt::place(s.screen, static_cast<float>(x), 120, s.image, qolt::PlaceMode::exclusive_or);
    benchmark::DoNotOptimize(s.picture.update(s.screen));
  }
}
BENCHMARK(BM_PictureAfterAFigureMoved);

void BM_ScaleABandTo4By3(benchmark::State& state) {
  std::vector<std::uint32_t> src(320 * 200, 0xFF204060u), dst(960 * 720);
  qolt::PictureScaler scaler;
  scaler.scale(src.data(), 320, 200, dst.data(), 960, 960, 720);
  std::uint32_t colour = 0;
  for (auto _ : state) {
    for (int y = 100; y < 160; ++y) src[static_cast<std::size_t>(y) * 320 + 5] = ++colour;
    benchmark::DoNotOptimize(scaler.scale(src.data(), 320, 200, dst.data(), 960, 960, 720, 100, 160));
  }
}
BENCHMARK(BM_ScaleABandTo4By3);

}  // namespace

BENCHMARK_MAIN();
