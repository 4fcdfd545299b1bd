#include "host/headless/headless_host.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "host/headless/png_writer.hpp"
#include "host/headless/progress_line.hpp"
#include "host/headless/wav_writer.hpp"
#include "host/input_event.hpp"
#include "platform/errors.hpp"
#include "platform/pc.hpp"

namespace qolt {

namespace {

// How often, in machine time, a run without world updates (the title, the menu) looks whether
// it was asked to stop. Extra syncs change nothing for the game: events still arrive at their
// own instants.
constexpr Nanos check_interval = MachineTime::second / 10;

// Writes `text` as the whole file, checking every write and the close.
bool write_whole_file(const std::string& path, const std::string& text, std::string* error) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) {
    if (error) *error = "cannot create " + printable_name(path) + ": " + std::strerror(errno);
    return false;
  }
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  int why = written ? 0 : errno;
  if (std::fclose(file) != 0 && why == 0) why = errno;
  if (!written || why != 0) {
    if (error) *error = "cannot write " + printable_name(path) + ": " + std::strerror(why != 0 ? why : EIO);
    return false;
  }
  return true;
}

}  // namespace

HeadlessHost::HeadlessHost(HeadlessOptions options) : options_(std::move(options)) {
  if (options_.show_progress) {
    progress_ = std::make_unique<ProgressLine>(stderr, options_.events.empty() ? 0 : options_.events.back().at);
  }
}

HeadlessHost::~HeadlessHost() {
  if (trace_) std::fclose(trace_);
}

bool HeadlessHost::open_outputs(std::string* error) {
  if (!options_.trace_path.empty()) {
    trace_ = std::fopen(options_.trace_path.c_str(), "w");
    if (!trace_) {
      if (error) *error = "cannot create " + printable_name(options_.trace_path) + ": " + std::strerror(errno);
      return false;
    }
  }
  return true;
}

bool HeadlessHost::finish(Nanos run_length, std::string* error) {
  if (progress_) progress_->clear();
  if (trace_) {
    const bool ok = !std::ferror(trace_) && std::fclose(trace_) == 0;
    trace_ = nullptr;
    if (!ok) {
      if (error) *error = "cannot write " + printable_name(options_.trace_path);
      return false;
    }
  }
  if (!options_.audio_path.empty()) return write_wav(options_.audio_path, sound_, run_length, error);
  return true;
}

void HeadlessHost::carry_out(Pc& pc, const ScriptEvent& ev) {
  std::string error;
  switch (ev.command) {
    case ScriptEvent::Command::input:
      if (ev.kind == InputEvent::Kind::end) throw ProgramEnd{0};
      deliver_input(pc, ev, pc.time().now());
      break;
    case ScriptEvent::Command::machine:
      break;  // the machine was built with its start time and speed
    case ScriptEvent::Command::screenshot:
      if (!write_indexed_png(ev.file, pc.screen().snapshot(), &error)) output_failed(error);
      break;
    case ScriptEvent::Command::state:
      if (!write_whole_file(ev.file, (state_ ? state_(true) : std::string("{}")) + '\n', &error)) output_failed(error);
      break;
  }
}

void HeadlessHost::output_failed(const std::string& error) {
  if (output_error_.empty()) output_error_ = error;
  throw ProgramEnd{2};
}

void HeadlessHost::check_in(Nanos now) {
  if (options_.stop_request != nullptr && *options_.stop_request != 0) throw ProgramEnd{128 + *options_.stop_request};
  if (progress_) progress_->update(now);
}

Nanos HeadlessHost::sync(Pc& pc, Nanos now) {
  check_in(now);
  while (next_ < options_.events.size() && options_.events[next_].at <= now) {
    carry_out(pc, options_.events[next_++]);
  }
  // The run ends after its last event.
  if (next_ >= options_.events.size()) throw ProgramEnd{0};
  const Nanos next_event = options_.events[next_].at;
  if (options_.stop_request == nullptr && !progress_) return next_event;
  return std::min(next_event, now + check_interval);
}

void HeadlessHost::trace_point(Pc& pc) {
  check_in(pc.time().now());
  if (trace_ && state_) {
    const std::string line = state_(false);
    std::fwrite(line.data(), 1, line.size(), trace_);
    std::fputc('\n', trace_);
  }
}

}  // namespace qolt
