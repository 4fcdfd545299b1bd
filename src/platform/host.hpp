#pragma once
// The narrow interface through which the emulated PC meets the machine it runs on today.
#include <string>

#include "platform/costs.hpp"

namespace qolt {

class Pc;

// One entry of the speaker's play queue as it sounds: a square wave of `frequency` Hz
// (0 for a silence) from machine time `start` for `duration` nanoseconds.
struct SoundEntry {
  Nanos start = 0;
  Nanos duration = 0;
  double frequency = 0.0;
  bool operator==(const SoundEntry&) const = default;
};

class Host {
 public:
  virtual ~Host() = default;

  // Machine time has reached `now`. The host hands over the input that has arrived by then
  // (keys into the key buffer, stick and button changes), keeps real time in step with machine
  // time (presenting the screen, sleeping), and may end the program by throwing ProgramEnd.
  // Returns the machine time at which it wants to be called again.
  virtual Nanos sync(Pc& pc, Nanos now) = 0;

  // The speaker will sound this entry (entries arrive in time order, without gaps or overlaps
  // within one tune).
  virtual void sound(const SoundEntry& entry) { (void)entry; }

  // The game reached a trace point: the start of a world update.
  virtual void trace_point(Pc& pc) { (void)pc; }

  // The program stopped with an error message; the host may leave it readable before exit.
  virtual void error_stop(Pc& pc, const std::string& message) {
    (void)pc;
    (void)message;
  }
};

}  // namespace qolt
