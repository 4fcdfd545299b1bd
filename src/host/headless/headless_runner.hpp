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
#include "session/session.hpp"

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
  // When it has a keyframe: the run starts from this saved moment (the session goes to it, and
  // the script's events after the moment follow). The trace and the sound begin at the moment.
  SavedMoment start;
};

class ProgressLine;

// The headless runner: a driver of the session that advances it from one script event to the
// next, carries the events out at their instants, and writes the trace line of every world
// update and the sound of the run as it goes.
class HeadlessRunner final : private TracePointObserver {
 public:
  explicit HeadlessRunner(HeadlessOptions options);
  ~HeadlessRunner() override;

  // What the session for this script keeps: keyframes only when the script saves.
  SessionOptions session_options() const;
  // The session the script runs on: from start-up on `config`, or from the saved moment to
  // start from.
  std::unique_ptr<Session> make_session(const PcConfig& config) const;

  // Creates the trace and sound files; false with a message if one cannot be created, or if the
  // script runs longer than a WAV file's sound.
  bool open_outputs(std::string* error);
  // Runs the session to the end of the script, or of the program; returns the exit status (0,
  // 1 after an error stop, whose message goes to stderr, 2 when an output failed, 128 + the
  // signal that asked the run to stop).
  int run(Session& session);
  // Closes the outputs at the end of a run (the sound file gets the rest of its samples and its
  // sizes), and the progress line. Returns false with a message.
  bool finish(Nanos run_length, std::string* error);

  // An output that could not be written during the run: the run stopped there with status 2,
  // and main reports it.
  const std::string& output_error() const { return output_error_; }

 private:
  bool at_trace_point(const Game& game) override;
  // Carries out one event at the session's machine time; false when the run ends with it
  // (`end`, an output that failed).
  bool carry_out(Session& session, const ScriptEvent& ev);
  // Whether a signal asked the run to stop; keeps the progress line up to date.
  bool check_in(Nanos now);
  void take_sound(Session& session);
  void output_failed(const std::string& error);

  HeadlessOptions options_;
  std::size_t next_ = 0;
  bool saves_ = false;
  std::unique_ptr<TraceFile> trace_;  // made only when a trace is asked for
  // The sound file, written as the run goes; the machine's time says how far it may be made.
  std::unique_ptr<WavFile> wav_;  // made only when a sound file is asked for
  bool wav_open_ = false;
  std::string output_error_;
  int stop_status_ = 0;  // why the trace point asked the session to stop
  std::unique_ptr<ProgressLine> progress_;
};

}  // namespace qolt
