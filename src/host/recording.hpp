#pragma once
// Recording a session: every input event as it reaches the emulated PC, with the machine time
// it took effect, kept as a headless script, so that `qolt --headless --script FILE` plays the
// session again bit for bit.
#include <array>
#include <cstdio>
#include <string>

#include "host/headless/script.hpp"
#include "host/stick.hpp"
#include "platform/pc.hpp"

namespace qolt {

// Hands one input event (a key, the stick's readings, a button) to the emulated PC at machine
// time `now`. The window host and the headless runner both go through here, so that a replay
// makes the very calls that the recorded session made.
inline void deliver_input(Pc& pc, const ScriptEvent& ev, Nanos now) {
  switch (ev.kind) {
    case ScriptEvent::Kind::key:
      pc.keyboard().push(ev.key);
      break;
    case ScriptEvent::Kind::joystick:
      pc.joystick().set_axes(ev.x, ev.y);
      break;
    case ScriptEvent::Kind::button:
      pc.joystick().set_button(ev.button, ev.down, now);
      break;
    default:
      break;
  }
}

inline ScriptEvent key_event(std::string key) {
  ScriptEvent ev;
  ev.kind = ScriptEvent::Kind::key;
  ev.key = std::move(key);
  return ev;
}

inline ScriptEvent joystick_event(int x, int y) {
  ScriptEvent ev;
  ev.kind = ScriptEvent::Kind::joystick;
  ev.x = x;
  ev.y = y;
  return ev;
}

inline ScriptEvent button_event(int button, bool down) {
  ScriptEvent ev;
  ev.kind = ScriptEvent::Kind::button;
  ev.button = button;
  ev.down = down;
  return ev;
}

// What a host has told the PC of its stick, so that it hands over only the changes.
class StickReport {
 public:
  // Calls `deliver(event)` for the axes when they changed (or were never told) and for each
  // button that changed.
  template <typename Deliver>
  void update(const StickState& stick, Deliver&& deliver) {
    const int x = stick.x();
    const int y = stick.y();
    if (!told_ || x != x_ || y != y_) {
      deliver(joystick_event(x, y));
      x_ = x;
      y_ = y;
    }
    for (std::size_t b = 0; b < 2; ++b) {
      const bool down = stick.button(static_cast<int>(b));
      if (!told_ || down != buttons_[b]) {
        deliver(button_event(static_cast<int>(b), down));
        buttons_[b] = down;
      }
    }
    told_ = true;
  }

 private:
  bool told_ = false;
  int x_ = -1, y_ = -1;
  std::array<bool, 2> buttons_{};
};

// Where a host's input goes besides the PC. The host tells it every input event it hands to the
// PC (`at`: the machine time it takes effect), and an `end` event when the player closes the
// window.
class InputRecorder {
 public:
  virtual ~InputRecorder() = default;
  virtual void record(const ScriptEvent& event) = 0;
};

// A recording as script lines: the machine line first, then every event, an `end` at most once.
class ScriptRecorder : public InputRecorder {
 public:
  // The first line: the time of day the machine starts at and its speed, all that a replay
  // needs besides the events.
  void start(Nanos start_time_of_day, double speed);
  // One more line. Nothing is written after an `end`.
  void record(const ScriptEvent& event) override;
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
