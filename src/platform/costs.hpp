#pragma once
// Machine time: what each operation of the emulated PC costs, in nanoseconds.
#include <cstdint>

namespace qolt {

using Nanos = std::int64_t;

// One table for the whole emulated PC. The figures model a PC of the game's day running the
// compiled program; costs.cpp says how they were chosen.
struct CostTable {
  Nanos pixel;          // one pixel written by a line, fill, placement or text cell
  Nanos screen_pixel;   // one pixel of a whole-screen clear or scroll (a block move of video memory)
  Nanos draw_command;   // interpreting one drawing command (beside the pixels it paints)
  Nanos palette_entry;  // one palette register written
  Nanos stick_measure;  // one joystick measurement: the port is polled until every axis timed out
  Nanos key_read;       // one read of the key buffer
  Nanos button_read;    // one read of a button latch
  Nanos clock_read;     // one read of the time of day
  Nanos music_command;  // interpreting one music command
  Nanos statement;      // the fixed overhead of any other call into the PC

  // The table of the emulated PC, every cost divided by `speed` (a faster or slower machine).
  static CostTable for_speed(double speed);
};

}  // namespace qolt
