#pragma once
// The window host's real clock: monotonic nanoseconds, shared by the pacing and the audio.
#include <chrono>

#include "platform/costs.hpp"

namespace qolt {

inline Nanos real_now() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace qolt
