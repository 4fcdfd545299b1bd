// The VGA's default palette of the 256-colour mode, as its BIOS loads it: the 16 PC colours,
// a grey ramp, nine 24-colour hue wheels of falling brightness and saturation, and black.
#include <array>

#include "platform/screen.hpp"

namespace qolt {

namespace {

constexpr std::array<Rgb6, 16> pc_colours{{
    {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},
    {42, 21, 0},  {42, 42, 42}, {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
    {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63},
}};

constexpr std::array<std::uint8_t, 16> grey_ramp{0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};

// The five levels of each wheel, lowest first: three brightnesses, each at three saturations.
constexpr std::array<std::array<std::uint8_t, 5>, 9> wheel_levels{{
    {0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
    {0, 7, 14, 21, 28},  {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
    {0, 4, 8, 12, 16},   {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16},
}};

// One wheel runs blue, magenta, red, yellow, green, cyan and back towards blue in 24 steps;
// each entry names the level index of red, green and blue.
constexpr std::array<std::array<std::uint8_t, 3>, 24> wheel{{
    {0, 0, 4}, {1, 0, 4}, {2, 0, 4}, {3, 0, 4}, {4, 0, 4}, {4, 0, 3}, {4, 0, 2}, {4, 0, 1},
    {4, 0, 0}, {4, 1, 0}, {4, 2, 0}, {4, 3, 0}, {4, 4, 0}, {3, 4, 0}, {2, 4, 0}, {1, 4, 0},
    {0, 4, 0}, {0, 4, 1}, {0, 4, 2}, {0, 4, 3}, {0, 4, 4}, {0, 3, 4}, {0, 2, 4}, {0, 1, 4},
}};

Palette make_default_palette() {
  Palette p{};
  for (std::size_t i = 0; i < 16; ++i) p[i] = pc_colours[i];
  for (std::size_t i = 0; i < 16; ++i) p[16 + i] = Rgb6{grey_ramp[i], grey_ramp[i], grey_ramp[i]};
  for (std::size_t w = 0; w < 9; ++w) {
    for (std::size_t i = 0; i < 24; ++i) {
      const auto& levels = wheel_levels[w];
      p[32 + w * 24 + i] = Rgb6{levels[wheel[i][0]], levels[wheel[i][1]], levels[wheel[i][2]]};
    }
  }
  return p;  // 248..255 stay black
}

}  // namespace

const Palette& default_palette() {
  static const Palette palette = make_default_palette();  // constant once made
  return palette;
}

}  // namespace qolt
