#include "platform/costs.hpp"

#include <cmath>

namespace qolt {

namespace {
// The reference machine (speed 1): a PC of the game's day with a plain VGA card, running the
// compiled program. Pixel writes dominate the world update (about 6,050 per call in play) and
// joystick measurements the player frame (five per frame, the port polled until every axis has
// timed out). Together they set the pace of play, the walking speed, and how often a held jump
// button is latched between the frame's reads of it. The figures were fitted with
// bench/jump_latency_bench.cpp: a player frame with its world updates takes about 47 ms, clear
// of the 54.9 ms clock tick (a frame as long as a tick would see the tick at the same moment of
// every frame, and a held button could wait seconds for its jump); of that, about 19 ms lie
// between the button reads that can start a jump.
constexpr CostTable reference{
    .pixel = 1'160,
    .screen_pixel = 300,
    .draw_command = 20'000,
    .palette_entry = 5'000,
    .stick_measure = 6'000'000,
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
