#pragma once
// A long headless run's progress, on one line of a terminal: the virtual time reached and the
// script's end, shown once the run has taken two seconds of real time and then a few times a
// second, so that a run of virtual days is not silent.
#include <chrono>
#include <cstdio>
#include <string>

#include "platform/costs.hpp"

namespace qolt {

class ProgressLine {
 public:
  // `end`: the machine time of the script's last event (0: none).
  ProgressLine(std::FILE* out, Nanos end);
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;
  ~ProgressLine() { clear(); }

  // Machine time has reached `now`. Cheap: the real clock is read only every few hundred calls.
  void update(Nanos now);
  // Removes the line, if it was shown (before the run's own messages).
  void clear();

  // The text of the line at machine time `now` (without the carriage return).
  static std::string text(Nanos now, Nanos end);

 private:
  using Clock = std::chrono::steady_clock;
  std::FILE* out_;
  Nanos end_;
  Clock::time_point started_ = Clock::now();
  Clock::time_point next_show_ = started_ + std::chrono::seconds(2);
  unsigned calls_ = 0;
  bool shown_ = false;
};

}  // namespace qolt
