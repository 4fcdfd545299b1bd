#pragma once
// Recording a session: every input event as it reaches the emulated PC, with the machine time
// it took effect, kept as a headless script, so that `qolt --headless --script FILE` plays the
// session again bit for bit.
#include <cstdio>
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "session/input_event.hpp"

namespace qolt {

// Where a host's input goes besides the PC. The host tells it every input event it hands to the
// PC (`at`: the machine time it takes effect), and an `end` event when the player closes the
// window.
class InputRecorder {
 public:
  virtual ~InputRecorder() = default;
  virtual void record(const InputEvent& event) = 0;
  // The session went back to machine time `t` and plays on from there another way: the events
  // recorded after `t` are no longer part of it.
  virtual void take_back_after(Nanos t) { (void)t; }
  // The session was taken up from a save state (its file's bytes), on the state's machine: the
  // recording starts over from it.
  virtual void start_from_state(const std::string& state, Nanos start_time_of_day, double speed) {
    (void)state, (void)start_time_of_day, (void)speed;
  }
};

// A recording as script lines: the machine line first, then every event, an `end` at most once.
class ScriptRecorder : public InputRecorder {
 public:
  // The first line: the time of day the machine starts at and its speed, all that a replay
  // needs besides the events.
  void start(Nanos start_time_of_day, double speed);
  // One more line. Nothing is written after an `end`.
  void record(const InputEvent& event) override;
  // The lines of events after `t` are taken out of the recording.
  void take_back_after(Nanos t) override;
  // The recording starts over: the machine line, then a `from` line naming the state, kept
  // where the recording can find it.
  void start_from_state(const std::string& state, Nanos start_time_of_day, double speed) override;
  // The program ended at machine time `last`. A session the window's closing ended has its
  // `end` line already; one the game ended itself (the quit screen, an error stop) gets an `end`
  // a nanosecond later, so that the replay runs on to the game's own end.
  void end_session(Nanos last);
  // The recording has its `end` line.
  bool ended() const { return ended_; }

 protected:
  // One complete line, newline included.
  virtual void write(const std::string& line) = 0;
  // Everything written from byte `size` on is gone.
  virtual void cut_to(std::size_t size) = 0;
  // Keeps the state a recording starts from; returns the name its `from` line gives, or ""
  // when it cannot be kept.
  virtual std::string keep_state(const std::string& state) = 0;

 private:
  void put(const std::string& line, Nanos at);

  bool ended_ = false;
  std::size_t written_ = 0;  // bytes written so far
  // Each event line's machine time and the bytes written before it.
  std::vector<std::pair<Nanos, std::size_t>> lines_;
};

// A recording in a file, written as it goes and flushed at every line, so that a crash or a
// killed program still leaves every event up to that moment. Nothing of a file that is there
// already is changed until the session begins: a window that cannot open leaves it whole.
class FileRecorder final : public ScriptRecorder {
 public:
  FileRecorder() = default;
  FileRecorder(const FileRecorder&) = delete;
  FileRecorder& operator=(const FileRecorder&) = delete;
  ~FileRecorder() override;

  // Opens the file for writing, creating it if it is not there, without emptying it; false with
  // a message (a folder, a missing folder, no permission...).
  bool open(const std::string& path, std::string* error);
  // The session begins: empties the file and writes the first line (see start); false with a
  // message when that line cannot be written (a full disk, /dev/full), so that the failure is
  // told before the session is played.
  bool begin(Nanos start_time_of_day, double speed, std::string* error);
  // Ends the session (see end_session) and closes the file; false with a message if a line
  // could not be written.
  bool finish(Nanos last, std::string* error);
  // The session never began: closes the file, and removes it if open() created it.
  void discard();

 private:
  void write(const std::string& line) override;
  void cut_to(std::size_t size) override;
  std::string keep_state(const std::string& state) override;
  std::string write_error() const;

  std::string path_;
  std::FILE* file_ = nullptr;
  bool created_ = false;  // open() made the file: there was none
  bool begun_ = false;    // the first line was written
  bool failed_ = false;
  int failure_ = 0;  // errno of the first failed write
  // The state a `from` line names could not be kept beside the recording: the line is still
  // written (a replay then refuses, rather than playing another game from start-up), and the
  // recording ends there, with this as its failure.
  std::string state_error_;
};

// A recording kept in memory (the browser's, offered as a download).
class TextRecorder final : public ScriptRecorder {
 public:
  const std::string& text() const { return text_; }
  // The recording as a finished script, to be played again to machine time `t` (the moment
  // shown now): its lines, and an `end` at `t` unless it has its end already. The recording
  // itself goes on.
  std::string ended_at(Nanos t) const;
  // The save state the recording starts from, when it was taken up from one ("" otherwise),
  // offered beside it under the name its `from` line gives: the page's recording downloads as
  // qolt-session.txt, and its state is named as a recording file's state is.
  const std::string& state() const { return state_; }
  static constexpr const char* state_name = "qolt-session.txt-from.qsave";

 private:
  void write(const std::string& line) override { text_ += line; }
  void cut_to(std::size_t size) override { text_.resize(std::min(size, text_.size())); }
  std::string keep_state(const std::string& state) override {
    state_ = state;
    return state_name;
  }

  std::string text_;
  std::string state_;
};

}  // namespace qolt
