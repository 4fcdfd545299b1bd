#pragma once
// Keeping real time in step with machine time, and the display's frame rhythm. Plain logic:
// the real-time host passes in both clocks' readings, so this is tested without a clock.
#include "platform/costs.hpp"

namespace qolt {

// The emulated PC runs in bursts: it computes far faster than the PC of its day, so machine
// time races ahead of real time and the host holds it back by sleeping. The base pair maps
// machine time onto real time: machine time m is due at real time m - offset.
class Pacer {
 public:
  // Machine time may run this far ahead of real time before the host sleeps (about one frame
  // of the display, so what is drawn is shown while it is current).
  static constexpr Nanos lead_limit = 16'000'000;
  // Real time this far ahead of machine time is a stall (a slow moment of the host, a
  // debugger, a dragged window): the debt is forgiven instead of raced through.
  static constexpr Nanos debt_limit = 250'000'000;

  // Machine time `machine` was reached at real time `real`. The first call sets the base pair;
  // a stall moves it. (How far ahead machine time then is, lead() tells: the host holds back
  // while that is more than `lead_limit`.)
  void step(Nanos machine, Nanos real);

  // Machine time `machine` is due at real time `real` from now on (the machine stood still
  // while the game was paused).
  void rebase(Nanos machine, Nanos real) {
    started_ = true;
    offset_ = machine - real;
  }

  // How far machine time is ahead of real time (negative: behind).
  Nanos lead(Nanos machine, Nanos real) const { return machine - offset_ - real; }
  bool started() const { return started_; }
  // Machine time minus real time of the base pair: machine time m is due at real m - offset.
  Nanos offset() const { return offset_; }
  // How often a stall has been forgiven.
  int stalls() const { return stalls_; }

 private:
  bool started_ = false;
  Nanos offset_ = 0;
  int stalls_ = 0;
};

// One refresh of a display at 60 Hz, for a display that does not tell its rate.
constexpr Nanos usual_refresh_period = 16'666'667;

// The rhythm of presenting: at most one picture per display refresh.
class FrameClock {
 public:
  // `slack`: a picture this much early counts as due (a sleep often ends a little late).
  explicit FrameClock(Nanos period, Nanos slack = 0) : period_(period), slack_(slack) {}

  bool due(Nanos real) const { return real >= next_ - slack_; }
  // Real time left until the next picture may be shown (0 when due).
  Nanos until_due(Nanos real) const { return due(real) ? 0 : next_ - slack_ - real; }
  // A picture was shown (or the chance to show one was taken) at `real`.
  void shown(Nanos real);
  Nanos period() const { return period_; }

 private:
  Nanos period_;
  Nanos slack_;
  Nanos next_ = 0;
};

}  // namespace qolt
