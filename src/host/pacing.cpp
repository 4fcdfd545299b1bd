#include "host/pacing.hpp"

namespace qolt {

void Pacer::step(Nanos machine, Nanos real) {
  if (!started_) {
    started_ = true;
    offset_ = machine - real;
    return;
  }
  if (lead(machine, real) < -debt_limit) {
    offset_ = machine - real;
    ++stalls_;
  }
}

void FrameClock::shown(Nanos real) {
  // Keep the rhythm when on time; start a new one after a pause, so that a late picture is
  // not followed by a quick burst of catching-up pictures.
  next_ += period_;
  if (next_ <= real) next_ = real + period_;
}

}  // namespace qolt
