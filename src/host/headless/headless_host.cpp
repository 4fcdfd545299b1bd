#include "host/headless/headless_host.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "host/headless/png_writer.hpp"
#include "host/headless/progress_line.hpp"
#include "host/headless/wav_writer.hpp"
#include "host/input_event.hpp"
#include "host/state_file.hpp"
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
  const bool saves = std::any_of(options_.events.begin(), options_.events.end(),
                                 [](const ScriptEvent& ev) { return ev.is(ScriptEvent::Command::save); });
  // A save needs only the latest keyframe: a small ring does.
  if (saves) timeline_ = std::make_unique<Timeline>(std::size_t{1} << 20);
  if (options_.start.keyframe) {
    // The events up to the saved moment are in the save state already.
    while (next_ < options_.events.size() && options_.events[next_].at <= options_.start.moment) ++next_;
    if (timeline_) timeline_->reset_to(options_.start);
    replay_.start(options_.start);
  }
}

HeadlessHost::~HeadlessHost() = default;

bool HeadlessHost::open_outputs(std::string* error) {
  if (!options_.audio_path.empty() && !options_.events.empty()) {
    // The run lasts at least until its last event (unless the program ends first): a script
    // that goes on past the most sound a WAV file holds is refused before it runs.
    const Nanos last = options_.events.back().at;
    if (first_sample_at(last, wav_sample_rate) > wav_max_samples) {
      if (error)
        *error = "the script runs to " + std::to_string(last / MachineTime::second) +
                 " s, longer than the sound a WAV file holds (" +
                 std::to_string(wav_max_samples / wav_sample_rate) + " s); leave out --audio " +
                 options_.audio_path + " or end the script sooner";
      return false;
    }
  }
  if (!options_.trace_path.empty()) {
    trace_ = std::make_unique<TraceFile>();
    if (!trace_->open(options_.trace_path, error)) return false;
  }
  if (!options_.audio_path.empty()) {
    wav_ = std::make_unique<WavFile>();
    if (options_.start.keyframe) wav_->start_at(options_.start.moment);
    if (!wav_->open(options_.audio_path, error)) return false;
    wav_open_ = true;
  }
  return true;
}

void HeadlessHost::sound(const SoundEntry& entry) {
  if (!wav_open_ || replay_.active()) return;
  // Entries start at or after the machine time they are handed over at: the sound before it
  // is final and goes to the file now.
  if (machine_ != nullptr) wav_->reach(machine_->time().now());
  wav_->add(entry);
}

bool HeadlessHost::finish(Nanos run_length, std::string* error) {
  if (progress_) progress_->clear();
  // Both files are closed whatever happens to the other; the first failure is the one told.
  bool ok = true;
  if (trace_) {
    // A failure the run already stopped for is told once.
    ok = trace_->close(error);
    trace_.reset();
  }
  if (wav_open_) {
    wav_open_ = false;
    std::string wav_error;
    if (!wav_->close(run_length, &wav_error)) {
      if (ok && error) *error = wav_error;
      ok = false;
    }
  }
  return ok;
}

void HeadlessHost::carry_out(Pc& pc, const ScriptEvent& ev) {
  std::string error;
  switch (ev.command) {
    case ScriptEvent::Command::input:
      if (ev.kind == InputEvent::Kind::end) throw ProgramEnd{0};
      deliver_input(pc, ev, pc.time().now());
      if (timeline_) {
        InputEvent logged = ev;
        logged.at = pc.time().now();
        timeline_->log_input(logged);
      }
      break;
    case ScriptEvent::Command::machine:
    case ScriptEvent::Command::from:
      break;  // the machine was built with its start time and speed, from its save state
    case ScriptEvent::Command::save:
      if (!write_state_file(ev.file, timeline_->moment_at(pc.time().now()), &error)) output_failed(error);
      break;
    case ScriptEvent::Command::screenshot:
      if (!write_indexed_png(ev.file, pc.screen().snapshot(), &error)) output_failed(error);
      break;
    case ScriptEvent::Command::state: {
      std::string text;
      if (state_) {
        state_(text, true);
      } else {
        text = "{}";
      }
      if (!write_whole_file(ev.file, text + '\n', &error)) output_failed(error);
      break;
    }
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
  machine_ = &pc;
  if (replay_.active()) {
    const Nanos next = replay_.sync(pc, now);
    if (replay_.active()) return next;
    // At the moment: the speaker's entries that still sound go on in the sound file.
    if (wav_open_)
      for (const SoundEntry& e : pc.music().sounding_after(now)) wav_->add(e);
  }
  if (wav_open_) wav_->reach(now);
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
  if (trace_ && state_ && !replay_.active()) {
    std::string& text = trace_->text();
    state_(text, false);
    text += '\n';
    std::string error;
    if (!trace_->line_done(&error)) output_failed(error);
  }
}

}  // namespace qolt
