#pragma once
// Machine time: the only source of time of the emulated PC. Every operation charges its cost;
// the tick clock, the button sampling and the waits are computed from it, never from a real clock.
#include <cstdint>

#include "platform/costs.hpp"

namespace qolt {

// Told when machine time reaches the instant it asked for (the host keeps real time in step
// and hands over input there). Returns the next instant it wants to be told about.
class SyncHandler {
 public:
  virtual ~SyncHandler() = default;
  virtual Nanos on_sync(Nanos now) = 0;
};

class MachineTime {
 public:
  static constexpr Nanos second = 1'000'000'000;
  static constexpr Nanos day = 86'400 * second;
  // The system clock ticks 1193182/65536 times a second; ticks are counted from midnight, so
  // a day holds ticks 0 to 1573042 (the last one cut short by midnight).
  static constexpr std::int64_t ticks_per_day = 1'573'043;

  MachineTime(Nanos start_time_of_day, double speed);

  Nanos now() const { return now_; }
  const CostTable& costs() const { return costs_; }

  // Time passes: the operation just made took `cost` nanoseconds.
  void charge(Nanos cost) {
    if (now_ + cost >= next_sync_) {
      advance_to(now_ + cost);
    } else {
      now_ += cost;
    }
  }
  // True when charging `cost` now reaches no sync instant. Operations whose costs add up to no
  // more may then be carried out together and charged once: no sync falls between them, so
  // nothing outside the machine can see the difference.
  bool quiet_for(Nanos cost) const { return now_ + cost < next_sync_; }
  // Machine time runs on to `t` (never backwards), stopping at every sync instant on the way.
  void advance_to(Nanos t);

  void set_sync_handler(SyncHandler* handler, Nanos first_sync);
  // The handler wants to be told at `t` at the latest (sooner than it asked at its last sync).
  void sync_no_later_than(Nanos t) {
    if (sync_ != nullptr && t < next_sync_) next_sync_ = t > now_ ? t : now_;
  }
  // Machine time is put back (or on) to `now` on a machine started at `start_time_of_day` with
  // `speed`, as a save state was taken; the host is told of it again from `now` on.
  void restore(Nanos start_time_of_day, double speed, Nanos now);

  // The time of day at machine time t, 0 .. day-1.
  Nanos time_of_day(Nanos t) const;
  // A count of clock ticks that only grows: ticks of earlier days plus the tick of this day.
  std::int64_t tick_count(Nanos t) const;
  // The first machine time after t at which the clock reading changes.
  Nanos next_tick_after(Nanos t) const;
  // The clock reading at machine time t: seconds since midnight, in single precision, moving
  // only at clock ticks, through hours, minutes, seconds and hundredths as the PC keeps them.
  // Before the first tick it reads the time of day the machine was started at.
  float clock_reading(Nanos t) const;

  // Helpers of the clock, exposed for tests.
  static std::int64_t tick_of_day(Nanos time_of_day);
  static Nanos tick_start(std::int64_t tick_of_day);
  static float reading_of_tick(std::int64_t tick_of_day);

 private:
  Nanos now_ = 0;
  Nanos next_sync_ = INT64_MAX;
  Nanos start_;
  CostTable costs_;
  SyncHandler* sync_ = nullptr;
  // The last clock reading worked out, and the machine times [from, until) it holds for: the
  // reading only changes at a tick, and the game reads the clock many times between two.
  mutable Nanos reading_from_ = 0;
  mutable Nanos reading_until_ = 0;
  mutable float reading_ = 0;
};

}  // namespace qolt
