#pragma once
// The host for tests and automation: machine time is virtual time, input comes from a script,
// the screen lives in memory, and screenshots, states, traces and sound go to files.
#include <csignal>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/headless/script.hpp"
#include "host/headless/trace_file.hpp"
#include "host/headless/wav_writer.hpp"
#include "host/timeline.hpp"
#include "platform/host.hpp"

namespace qolt {

struct HeadlessOptions {
  std::vector<ScriptEvent> events;
  std::string trace_path;  // empty: no trace
  std::string audio_path;  // empty: no sound file
  // Set (by a signal handler) to the signal that asks the run to stop, or null: the run then
  // stops at the next world update, or within a tenth of a virtual second where the game makes
  // none, with every output whole, and ends with status 128 + the signal.
  const volatile std::sig_atomic_t* stop_request = nullptr;
  // Shows the run's progress on one line of stderr (a terminal) once it has taken 2 s.
  bool show_progress = false;
  // When it has a keyframe: the run starts from this saved moment (run_game restores the
  // keyframe; the host runs its input up to the moment, unseen, and the script's events after
  // the moment follow). The trace and the sound begin at the moment.
  SavedMoment start;
};

class ProgressLine;

class HeadlessHost : public Host {
 public:
  explicit HeadlessHost(HeadlessOptions options);
  ~HeadlessHost() override;

  // The game state as JSON (with or without the text rows), for `state` lines and traces:
  // appended to a string, or returned as one.
  void set_state_writer(std::function<void(std::string& out, bool with_text)> writer) { state_ = std::move(writer); }
  void set_state_writer(std::function<std::string(bool with_text)> writer) {
    state_ = [writer = std::move(writer)](std::string& out, bool with_text) { out += writer(with_text); };
  }
  // Creates the trace and sound files; false with a message if one cannot be created, or if the
  // script runs longer than a WAV file's sound.
  bool open_outputs(std::string* error);
  // Closes the outputs at the end of a run (the sound file gets the rest of its samples and its
  // sizes), and the progress line. Returns false with a message.
  bool finish(Nanos run_length, std::string* error);

  Nanos sync(Pc& pc, Nanos now) override;
  void sound(const SoundEntry& entry) override;
  void trace_point(Pc& pc) override;

  // The keyframes `save` lines are made from, when the script has any (the game's watcher).
  Timeline* timeline() { return timeline_.get(); }

  // An output that could not be written during the run: the run stops there with status 2,
  // and main reports it.
  const std::string& output_error() const { return output_error_; }

 private:
  void carry_out(Pc& pc, const ScriptEvent& ev);
  // Stops the run when a signal asked for it, and keeps the progress line up to date.
  void check_in(Nanos now);
  [[noreturn]] void output_failed(const std::string& error);

  HeadlessOptions options_;
  std::size_t next_ = 0;
  std::function<void(std::string&, bool)> state_;
  std::unique_ptr<TraceFile> trace_;  // made only when a trace is asked for
  // The sound file, written as the run goes; the machine's time says how far it may be made.
  std::unique_ptr<WavFile> wav_;  // made only when a sound file is asked for
  bool wav_open_ = false;
  const Pc* machine_ = nullptr;
  std::string output_error_;
  std::unique_ptr<ProgressLine> progress_;
  std::unique_ptr<Timeline> timeline_;
  MomentReplay replay_;  // the loaded moment's input, while it runs
};

}  // namespace qolt
