#include "host/headless/headless_host.hpp"

#include <cerrno>
#include <cstring>
#include <fstream>

#include "host/headless/png_writer.hpp"
#include "host/headless/wav_writer.hpp"
#include "host/input_event.hpp"
#include "platform/errors.hpp"
#include "platform/pc.hpp"

namespace qolt {

HeadlessHost::HeadlessHost(HeadlessOptions options) : options_(std::move(options)) {}

HeadlessHost::~HeadlessHost() {
  if (trace_) std::fclose(trace_);
}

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
    trace_ = std::fopen(options_.trace_path.c_str(), "w");
    if (!trace_) {
      if (error) *error = "cannot create " + options_.trace_path + ": " + std::strerror(errno);
      return false;
    }
    // The lines are gathered in trace_text_ and written in large blocks straight from there.
    std::setvbuf(trace_, nullptr, _IONBF, 0);
    trace_text_.reserve(trace_block + 64 * 1024);
  }
  if (!options_.audio_path.empty()) {
    wav_ = std::make_unique<WavFile>();
    if (!wav_->open(options_.audio_path, error)) return false;
    wav_open_ = true;
  }
  return true;
}

void HeadlessHost::sound(const SoundEntry& entry) {
  if (!wav_open_) return;
  // Entries start at or after the machine time they are handed over at: the sound before it
  // is final and goes to the file now.
  if (machine_ != nullptr) wav_->reach(machine_->time().now());
  wav_->add(entry);
}

bool HeadlessHost::finish(Nanos run_length, std::string* error) {
  // Both files are closed whatever happens to the other; the first failure is the one told.
  bool ok = true;
  if (trace_) {
    write_trace_text();
    ok = !std::ferror(trace_);
    ok = std::fclose(trace_) == 0 && ok;
    trace_ = nullptr;
    if (!ok && error) *error = "cannot write " + options_.trace_path;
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
      break;
    case ScriptEvent::Command::machine:
      break;  // the machine was built with its start time and speed
    case ScriptEvent::Command::screenshot:
      if (!write_indexed_png(ev.file, pc.screen().snapshot(), &error) && output_error_.empty()) output_error_ = error;
      break;
    case ScriptEvent::Command::state: {
      std::ofstream out(ev.file, std::ios::binary);
      std::string text;
      if (state_) {
        state_(text, true);
      } else {
        text = "{}";
      }
      if (out) out << text << '\n';
      if (!out && output_error_.empty()) output_error_ = "cannot write " + ev.file;
      break;
    }
  }
}

Nanos HeadlessHost::sync(Pc& pc, Nanos now) {
  machine_ = &pc;
  if (wav_open_) wav_->reach(now);
  while (next_ < options_.events.size() && options_.events[next_].at <= now) {
    carry_out(pc, options_.events[next_++]);
  }
  // The run ends after its last event.
  if (next_ >= options_.events.size()) throw ProgramEnd{0};
  return options_.events[next_].at;
}

void HeadlessHost::write_trace_text() {
  if (trace_text_.empty()) return;
  std::fwrite(trace_text_.data(), 1, trace_text_.size(), trace_);
  trace_text_.clear();
}

void HeadlessHost::trace_point(Pc& pc) {
  (void)pc;
  if (trace_ && state_) {
    state_(trace_text_, false);
    trace_text_ += '\n';
    if (trace_text_.size() >= trace_block) write_trace_text();
  }
}

}  // namespace qolt
