// Rewind and the quick slot in the window itself (SDL's dummy drivers, synthetic key events, the
// real clock): Backspace, F5 and F9 reach the host, the slot is a file in the data folder, and
// the session's recording, replayed headless with the state it starts from, ends on the window's
// last picture.
#if QOLT_HAVE_SDL
#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "game/game.hpp"
#include "host/headless/png_writer.hpp"
#include "host/recording.hpp"
#include "host/state_file.hpp"
#include "support/sdl_events.hpp"
#include "support/test_host.hpp"
#include "support/window_host.hpp"

namespace qolt {
namespace {

namespace fs = std::filesystem;
using testing::push_key;
using testing::read_file;
using testing::type_key;

// Hands the window the events of a schedule in real time (before the passes of its loop), and
// closes it at the end.
class Schedule final {
 public:
  struct Step {
    double at;  // seconds of real time since the first pass
    std::function<void()> act;
  };
  Schedule(testing::WindowHost& window, std::vector<Step> steps) : window_(window), steps_(std::move(steps)) {}

  int run(Session& session) {
    return window_.run(session, [this](Session&) {
      const auto real = std::chrono::steady_clock::now();
      if (!started_) started_ = true, start_ = real;
      const double since = std::chrono::duration<double>(real - start_).count();
      while (next_ < steps_.size() && since >= steps_[next_].at) steps_[next_++].act();
    });
  }
  std::size_t done() const { return next_; }

 private:
  testing::WindowHost& window_;
  std::vector<Step> steps_;
  std::size_t next_ = 0;
  bool started_ = false;
  std::chrono::steady_clock::time_point start_;
};

TEST(WindowRewind, BackspaceF5AndF9WorkInTheWindowAndTheRecordingReplays) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  const testing::TempDir folder("window-rewind");
  const fs::path& dir = folder.path();
  const std::string old_data = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";
  setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
  const std::string recording = (dir / "session.txt").string();

  FileRecorder recorder;
  std::string error;
  ASSERT_TRUE(recorder.open(recording, &error)) << error;
  SdlOptions options;
  options.mute = true;
  options.recorder = &recorder;
  std::unique_ptr<testing::WindowHost> window = testing::WindowHost::open(options, &error);
  ASSERT_TRUE(window) << error;
  bool rewound = false;
  const auto key = [](SDL_Keycode k, SDL_Scancode c, bool down) { push_key(down ? SDL_KEYDOWN : SDL_KEYUP, k, c); };
  Schedule schedule(*window, {
      {4.2, [] { type_key(SDLK_SPACE, SDL_SCANCODE_SPACE, " "); }},  // game A
      {5.0, [&] { key(SDLK_F5, SDL_SCANCODE_F5, true); }},
      {5.1, [&] { key(SDLK_F5, SDL_SCANCODE_F5, false); }},
      {5.3, [&] { key(SDLK_RIGHT, SDL_SCANCODE_RIGHT, true); }},
      {5.8, [&] { key(SDLK_RIGHT, SDL_SCANCODE_RIGHT, false); }},
      {6.0, [&] { key(SDLK_F9, SDL_SCANCODE_F9, true); }},
      {6.1, [&] { key(SDLK_F9, SDL_SCANCODE_F9, false); }},
      {6.5, [&] { key(SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, true); }},
      {6.7, [&] { rewound = window->rewinding(); }},
      {6.9, [&] { key(SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, false); }},
      {7.2, [&] { key(SDLK_LEFT, SDL_SCANCODE_LEFT, true); }},
      {7.6, [&] { key(SDLK_LEFT, SDL_SCANCODE_LEFT, false); }},
      {8.0,
       [&] {
         SDL_Event e{};
         e.type = SDL_QUIT;
         SDL_PushEvent(&e);
       }},
  });
  PcConfig config;
  ASSERT_TRUE(recorder.begin(config.start_time_of_day, config.speed, &error)) << error;
  Session session(config, RealtimeHost::session_options());
  EXPECT_EQ(schedule.run(session), 0);
  EXPECT_EQ(schedule.done(), 13u);
  EXPECT_TRUE(rewound);
  ASSERT_TRUE(recorder.finish(session.now(), &error)) << error;
  ASSERT_TRUE(write_indexed_png((dir / "window.png").string(), session.pc().screen().snapshot(), &error)) << error;
  window.reset();
  if (old_data.empty()) unsetenv("XDG_DATA_HOME"); else setenv("XDG_DATA_HOME", old_data.c_str(), 1);

  EXPECT_TRUE(fs::is_regular_file(dir / "data" / "qolt" / "quick.qsave"));
  const std::string text = read_file(recording);
  EXPECT_NE(text.find("\n0.000000000 from session.txt-from.qsave\n"), std::string::npos) << text;
  // The state beside it is the slot's, or, when the rewind went back past the slot's moment, the
  // same keyframe with its input up to the moment rewound to.
  SavedMoment from, slot;
  ASSERT_TRUE(read_state_file(recording + "-from.qsave", from, &error)) << error;
  ASSERT_TRUE(read_state_file((dir / "data" / "qolt" / "quick.qsave").string(), slot, &error)) << error;
  EXPECT_EQ(from.keyframe->time(), slot.keyframe->time());
  EXPECT_LE(from.moment, slot.moment);

  // The recording with a screenshot at its end, replayed by the real runner from the same folder
  // (its 'from' line names the state beside it).
  const std::string last_line = text.substr(text.rfind('\n', text.size() - 2) + 1);
  {
    std::ofstream out(dir / "replay.txt");
    out << text.substr(0, text.size() - last_line.size()) << last_line.substr(0, last_line.find(' '))
        << " screenshot replay.png\n" << last_line;
  }
  const std::string cmd = "cd '" + dir.string() + "' && '" + QOLT_BINARY + "' --headless --script replay.txt 2> err.txt";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << read_file(dir / "err.txt");
  EXPECT_EQ(read_file(dir / "replay.png"), read_file(dir / "window.png"));
}

}  // namespace
}  // namespace qolt
#endif
