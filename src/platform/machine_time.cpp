#include "platform/machine_time.hpp"

#include <algorithm>

namespace qolt {

namespace {
constexpr std::int64_t pit_hz = 1'193'182;  // the timer's input clock
constexpr std::int64_t tick_divisor = 65'536;
__extension__ typedef __int128 Wide;
__extension__ typedef unsigned __int128 UnsignedWide;
}  // namespace

static_assert((Wide{MachineTime::day} - 1) * pit_hz / (tick_divisor * MachineTime::second) + 1 == MachineTime::ticks_per_day);

MachineTime::MachineTime(Nanos start_time_of_day, double speed)
    : start_(start_time_of_day), costs_(CostTable::for_speed(speed)) {}

void MachineTime::advance_to(Nanos t) {
  while (sync_ != nullptr && t >= next_sync_) {
    now_ = std::max(now_, next_sync_);
    Nanos next = sync_->on_sync(now_);
    next_sync_ = std::max(next, now_ + 1);
  }
  now_ = std::max(now_, t);
}

void MachineTime::set_sync_handler(SyncHandler* handler, Nanos first_sync) {
  sync_ = handler;
  next_sync_ = handler ? first_sync : INT64_MAX;
}

void MachineTime::restore(Nanos start_time_of_day, double speed, Nanos now) {
  start_ = start_time_of_day;
  costs_ = CostTable::for_speed(speed);
  now_ = now;
  reading_from_ = reading_until_ = 0;
  if (sync_ != nullptr) next_sync_ = now;
}

Nanos MachineTime::time_of_day(Nanos t) const { return (start_ + t) % day; }

std::int64_t MachineTime::tick_of_day(Nanos tod) {
  if (tod >= 0) {
    // floor(tod * 1193182 / (65536 * 1e9)) as floor(floor(tod * 1193182 / 65536) / 1e9): the
    // product needs 128 bits, the quotients fit in 64 and divide without a 128-bit division.
    const auto x = static_cast<UnsignedWide>(tod) * pit_hz;
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(x >> 16) / second);
  }
  return static_cast<std::int64_t>(static_cast<Wide>(tod) * pit_hz / (Wide{tick_divisor} * second));
}

Nanos MachineTime::tick_start(std::int64_t tick) {
  // The smallest time of day whose tick is `tick`: ceil(tick * 65536e9 / 1193182).
  if (tick >= 0 && tick <= ticks_per_day) {
    // With tick * 65536 = a * 1193182 + r, that is a * 1e9 + ceil(r * 1e9 / 1193182), all within
    // 64 bits.
    const std::int64_t q = tick * tick_divisor;
    return q / pit_hz * second + (q % pit_hz * second + pit_hz - 1) / pit_hz;
  }
  Wide num = static_cast<Wide>(tick) * tick_divisor * second;
  return static_cast<Nanos>((num + pit_hz - 1) / pit_hz);
}

std::int64_t MachineTime::tick_count(Nanos t) const {
  Nanos absolute = start_ + t;
  return (absolute / day) * ticks_per_day + tick_of_day(absolute % day);
}

Nanos MachineTime::next_tick_after(Nanos t) const {
  Nanos absolute = start_ + t;
  Nanos day_start = absolute - absolute % day;
  const Nanos next = tick_start(tick_of_day(absolute % day) + 1);
  const Nanos next_absolute = day_start + (next >= day ? day : next);
  return next_absolute - start_;
}

float MachineTime::reading_of_tick(std::int64_t tick) {
  // The PC keeps hours, minutes, seconds and hundredths; the reading is their sum in
  // hundredths divided by 100, rounded once to single precision.
  // tick * 65536 * 100 fits in 64 bits for every tick of a day.
  const std::int64_t hundredths = (tick >= 0 && tick <= ticks_per_day)
                                      ? tick * tick_divisor * 100 / pit_hz
                                      : static_cast<std::int64_t>(static_cast<Wide>(tick) * tick_divisor * 100 / pit_hz);
  return static_cast<float>(hundredths) / 100.0f;
}

float MachineTime::clock_reading(Nanos t) const {
  if (t >= reading_from_ && t < reading_until_) return reading_;
  // Until the first tick the clock shows the time of day it was set to at the start; from
  // then on, the time of day of the last tick.
  const float reading = tick_count(t) == tick_count(0) ? static_cast<float>(time_of_day(0) / (second / 100)) / 100.0f
                                                       : reading_of_tick(tick_of_day(time_of_day(t)));
  reading_from_ = t;
  reading_until_ = next_tick_after(t);
  reading_ = reading;
  return reading;
}

}  // namespace qolt
