/*
 * Keeps rewriting one terminal line, held back first by a call count and then by the clock.
 * Clearing acts only when a line is showing, so repeated calls do nothing more.
 */
#include "host/headless/progress_line.hpp"

#include "platform/machine_time.hpp"

namespace qolt {

ProgressLine::ProgressLine(std::FILE* out, Nanos end) : out_(out), end_(end) {}

std::string ProgressLine::text(Nanos now, Nanos end) {
  auto seconds = [](Nanos t) {
    char buf[40];
    // Tenths are cut, not rounded: 12.97 s shows as 12.9 s.
    std::snprintf(buf, sizeof buf, "%lld.%01lld s", static_cast<long long>(t / MachineTime::second),
                  static_cast<long long>(t % MachineTime::second / (MachineTime::second / 10)));
    return std::string(buf);
  };
  std::string line = "qolt: virtual time " + seconds(now);
  // An end of 0 leaves out the share, which would otherwise divide by zero.
  if (end > 0) {
    char share[32];
    std::snprintf(share, sizeof share, " (%.1f %%)", 100.0 * static_cast<double>(now) / static_cast<double>(end));
    line += " of " + seconds(end) + share;
  }
  return line;
}

void ProgressLine::update(Nanos now) {
  // Only calls 256, 512 and so on go further.
  if (++calls_ % 256 != 0) return;
  const Clock::time_point t = Clock::now();
  if (t < next_show_) return;
  next_show_ = t + std::chrono::milliseconds(250);
  // Erases the rest of the line, which an earlier, longer text may have left.
  std::fprintf(out_, "\r%s\x1b[K", text(now, end_).c_str());
  std::fflush(out_);
  shown_ = true;
}

void ProgressLine::clear() {
  if (!shown_) return;
  std::fputs("\r\x1b[K", out_);
  std::fflush(out_);
  shown_ = false;
}

}  // namespace qolt
