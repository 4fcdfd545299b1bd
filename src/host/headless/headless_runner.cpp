#include "host/headless/headless_runner.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>

#include "host/headless/output_file.hpp"
#include "host/headless/png_writer.hpp"
#include "host/headless/progress_line.hpp"
#include "host/headless/wav_writer.hpp"
#include "game/state_json.hpp"
#include "session/input_event.hpp"
#include "host/state_file.hpp"
#include "platform/errors.hpp"
#include "platform/pc.hpp"

namespace qolt {

namespace {

// How often, in machine time, a run without world updates (the title, the menu) looks whether
// it was asked to stop. Extra syncs change nothing for the game: events still arrive at their
// own instants.
constexpr Nanos check_interval = MachineTime::second / 10;

}  // namespace

HeadlessRunner::HeadlessRunner(HeadlessOptions options) : options_(std::move(options)) {
  if (options_.show_progress) {
    progress_ = std::make_unique<ProgressLine>(stderr, options_.events.empty() ? 0 : options_.events.back().at);
  }
  saves_ = std::any_of(options_.events.begin(), options_.events.end(),
                       [](const ScriptEvent& ev) { return ev.is(ScriptEvent::Command::save); });
  // The events up to the saved moment are in the save state already.
  if (options_.start.keyframe) {
    while (next_ < options_.events.size() && options_.events[next_].at <= options_.start.moment) ++next_;
  }
}

HeadlessRunner::~HeadlessRunner() = default;

SessionOptions HeadlessRunner::session_options() const {
  SessionOptions o;
  // A save needs only the latest keyframe: a small ring does.
  o.keyframes = saves_;
  o.keyframe_memory = std::size_t{1} << 20;
  return o;
}

std::unique_ptr<Session> HeadlessRunner::make_session(const PcConfig& config) const {
  if (options_.start.keyframe) return std::make_unique<Session>(options_.start, session_options());
  return std::make_unique<Session>(config, session_options());
}

bool HeadlessRunner::open_outputs(std::string* error) {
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

bool HeadlessRunner::finish(Nanos run_length, std::string* error) {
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

int HeadlessRunner::run(Session& session) {
  session.set_trace_observer(this);
  for (;;) {
    // The speaker's entries start at or after the machine time they were handed over at, so
    // the sound before now is final.
    take_sound(session);
    const Nanos now = session.now();
    if (!check_in(now)) return stop_status_;
    if (wav_open_) wav_->reach(now);
    while (next_ < options_.events.size() && options_.events[next_].at <= now) {
      if (!carry_out(session, options_.events[next_++])) return stop_status_;
    }
    // The run ends after its last event.
    if (next_ >= options_.events.size()) return 0;
    Nanos next = options_.events[next_].at;
    // A run without world updates (the title, the menu) still looks now and then whether it
    // was asked to stop. Extra stops change nothing for the game: events still arrive at their
    // own instants.
    if (options_.stop_request != nullptr || progress_) next = std::min(next, now + check_interval);
    switch (session.advance_to(next)) {
      case Advance::reached:
        break;
      case Advance::asked:
        take_sound(session);
        return stop_status_;
      case Advance::ended:
        take_sound(session);
        return session.exit_status();
      case Advance::error_stop:
        take_sound(session);
        std::cerr << session.error_message() << "\n";
        return 1;
    }
  }
}

void HeadlessRunner::take_sound(Session& session) {
  const std::vector<SoundEntry> entries = session.take_sound();
  if (!wav_open_) return;
  for (const SoundEntry& e : entries) wav_->add(e);
}

bool HeadlessRunner::carry_out(Session& session, const ScriptEvent& ev) {
  std::string error;
  switch (ev.command) {
    case ScriptEvent::Command::input:
      if (ev.kind == InputEvent::Kind::end) {
        stop_status_ = 0;
        return false;
      }
      session.deliver(ev);
      break;
    case ScriptEvent::Command::machine:
    case ScriptEvent::Command::from:
      break;  // the machine was built with its start time and speed, from its save state
    case ScriptEvent::Command::save:
      if (!write_state_file(ev.file, session.save(), &error)) output_failed(error);
      break;
    case ScriptEvent::Command::screenshot:
      if (!write_indexed_png(ev.file, session.pc().screen().snapshot(), &error)) output_failed(error);
      break;
    case ScriptEvent::Command::state: {
      std::string text;
      append_state_json(text, session.game(), true);
      text += '\n';
      if (!write_whole_file_or_remove(ev.file, text, &error)) output_failed(error);
      break;
    }
  }
  return output_error_.empty();
}

void HeadlessRunner::output_failed(const std::string& error) {
  if (output_error_.empty()) output_error_ = error;
  stop_status_ = 2;
}

bool HeadlessRunner::check_in(Nanos now) {
  if (options_.stop_request != nullptr && *options_.stop_request != 0) {
    stop_status_ = 128 + *options_.stop_request;
    return false;
  }
  if (progress_) progress_->update(now);
  return true;
}

bool HeadlessRunner::at_trace_point(const Game& game) {
  if (!check_in(game.pc.time().now())) return false;
  if (trace_) {
    std::string& text = trace_->text();
    append_state_json(text, game, false);
    text += '\n';
    std::string error;
    if (!trace_->line_done(&error)) {
      output_failed(error);
      return false;
    }
  }
  return true;
}

}  // namespace qolt
