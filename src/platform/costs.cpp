#include "platform/costs.hpp"

#include <cmath>

namespace qolt {

namespace {
// The reference machine (speed 1). Pixel writes dominate the world update (about 7,000 per
// call) and joystick measurements dominate the player frame: together they set the pace of
// play, the walking speed and how often a held jump button is latched between the frame's reads.
constexpr CostTable reference{
    .pixel = 2'000,
    .screen_pixel = 300,
    .draw_command = 20'000,
    .palette_entry = 5'000,
    .stick_measure = 4'000'000,
    .key_read = 30'000,
    .button_read = 30'000,
    .clock_read = 30'000,
    .music_command = 50'000,
    .statement = 10'000,
};

Nanos scaled(Nanos cost, double speed) {
  return static_cast<Nanos>(std::llround(static_cast<double>(cost) / speed));
}
}  // namespace

CostTable CostTable::for_speed(double speed) {
  return CostTable{
      .pixel = scaled(reference.pixel, speed),
      .screen_pixel = scaled(reference.screen_pixel, speed),
      .draw_command = scaled(reference.draw_command, speed),
      .palette_entry = scaled(reference.palette_entry, speed),
      .stick_measure = scaled(reference.stick_measure, speed),
      .key_read = scaled(reference.key_read, speed),
      .button_read = scaled(reference.button_read, speed),
      .clock_read = scaled(reference.clock_read, speed),
      .music_command = scaled(reference.music_command, speed),
      .statement = scaled(reference.statement, speed),
  };
}

}  // namespace qolt
