#pragma once
// Recording a session: every input event as it reaches the emulated PC, with the machine time
// it took effect, kept as a headless script, so that `qolt --headless --script FILE` plays the
// session again bit for bit.
#include <cstdio>
#include <string>

#include "host/input_event.hpp"

namespace qolt {

// Where a host's input goes besides the PC. The host tells it every input event it hands to the
// PC (`at`: the machine time it takes effect), and an `end` event when the player closes the
// window.
class InputRecorder {
 public:
  virtual ~InputRecorder() = default;
  virtual void record(const InputEvent& event) = 0;
};

// A recording as script lines: the machine line first, then every event, an `end` at most once.
class ScriptRecorder : public InputRecorder {
 public:
  // The first line: the time of day the machine starts at and its speed, all that a replay
  // needs besides the events.
  void start(Nanos start_time_of_day, double speed);
  // One more line. Nothing is written after an `end`.
  void record(const InputEvent& event) override;
  // The program ended at machine time `last`. A session the window's closing ended has its
  // `end` line already; one the game ended itself (the quit screen, an error stop) gets an `end`
  // a nanosecond later, so that the replay runs on to the game's own end.
  void end_session(Nanos last);

 protected:
  // One complete line, newline included.
  virtual void write(const std::string& line) = 0;

 private:
  bool ended_ = false;
};

// A recording in a file, written as it goes and flushed at every line, so that a crash or a
// killed program still leaves every event up to that moment.
class FileRecorder final : public ScriptRecorder {
 public:
  FileRecorder() = default;
  FileRecorder(const FileRecorder&) = delete;
  FileRecorder& operator=(const FileRecorder&) = delete;
  ~FileRecorder() override;

  // Creates the file (emptying one that is there); false with a message.
  bool open(const std::string& path, std::string* error);
  // Ends the session (see end_session) and closes the file; false with a message if a line
  // could not be written.
  bool finish(Nanos last, std::string* error);
  // Removes the file again: the session never started.
  void discard();

 private:
  void write(const std::string& line) override;

  std::string path_;
  std::FILE* file_ = nullptr;
  bool failed_ = false;
};

// A recording kept in memory (the browser's, offered as a download).
class TextRecorder final : public ScriptRecorder {
 public:
  const std::string& text() const { return text_; }

 private:
  void write(const std::string& line) override { text_ += line; }

  std::string text_;
};

}  // namespace qolt
