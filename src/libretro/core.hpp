#pragma once
// The game as a libretro core: a driver of the session that advances it by one frame of 1/60 s
// of machine time per retro_run, hands the frontend each frame's picture and sound, takes the
// RetroPad and the keyboard at the frame's start, and keeps its save states as QOLT's own state
// files. The C functions the frontend calls are in libretro_api.cpp.
#include <libretro.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/headless/wav_writer.hpp"
#include "host/picture.hpp"
#include "host/recording.hpp"
#include "libretro/frontend_keys.hpp"
#include "libretro/pad_input.hpp"
#include "session/session.hpp"

namespace qolt {

// The frame rate: see the README ("In a libretro frontend").
constexpr unsigned core_fps = 60;
constexpr int core_sample_rate = wav_sample_rate;

// The machine time at which frame `n` ends (frames of exactly 1/60 s: never drifts).
constexpr Nanos frame_end(std::int64_t n) { return n * (MachineTime::second / 20) / 3; }
// The first frame end after `t` (a state the window made lies between two).
Nanos next_frame_end(Nanos t);

// What the frontend gave the core to reach it.
struct Frontend {
  retro_environment_t environment = nullptr;
  retro_video_refresh_t video = nullptr;
  retro_audio_sample_batch_t audio_batch = nullptr;
  retro_input_poll_t input_poll = nullptr;
  retro_input_state_t input_state = nullptr;
  retro_log_printf_t log = nullptr;
  bool can_dupe = false;

  void say(retro_log_level level, const std::string& text) const;
};

class QoltCore {
 public:
  // A machine from start-up, or the moment of a state given as the content. The frontend's
  // callbacks are read where they are kept: a frontend may set them again at any time (netplay
  // puts its own input in).
  QoltCore(const Frontend& frontend, PcConfig config);
  QoltCore(const Frontend& frontend, const SavedMoment& start);
  ~QoltCore();  // ends the recording
  QoltCore(const QoltCore&) = delete;
  QoltCore& operator=(const QoltCore&) = delete;

  // One frame: the pad and the keys typed since the last frame go to the PC at its start, then
  // the session runs 1/60 s on, and the picture and the sound go to the frontend.
  void run();
  // One call of the frontend's keyboard callback: its keys wait for the next frame.
  void key(bool down, unsigned keycode, std::uint32_t character, std::uint16_t modifiers);

  // The state of now, core_state_size bytes; false when `size` is smaller or it does not fit.
  bool serialize(void* data, std::size_t size);
  // Goes to a state's moment (the core's, the window's or a headless `save`); false, with the
  // session untouched, for bytes that are no such state.
  bool unserialize(const void* data, std::size_t size);

  // Records the session as a QOLT script in a new file in `dir` from now on ("" stops it).
  void set_recording(const std::string& dir);
  const std::string& recording_path() const { return recording_path_; }

  Session& session() { return *session_; }

 private:
  class FrameSound;

  void init();
  RetroPad read_pad() const;
  void deliver(InputEvent event);
  void play_sound();
  void present();
  void end_recording();
  void game_stopped(Advance why);

  const Frontend& frontend_;
  std::unique_ptr<Session> session_;
  bool fresh_ = true;  // from start-up, not a frame run yet: a recording needs no state to start from
  PadInput pad_;
  FrontendKeyboard keyboard_;
  std::vector<std::string> typed_;  // keys waiting for the next frame
  std::vector<InputEvent> events_;  // this frame's input
  std::unique_ptr<Picture> picture_;
  std::unique_ptr<FrameSound> sound_;
  bool stopped_ = false;  // the game ended or stopped with an error: the picture stays

  std::unique_ptr<FileRecorder> recorder_;
  std::string recording_path_;
  // The states this core handed out on the recording's timeline, by the hash of their file: one
  // loaded again (rewinding, run-ahead, a rollback) takes back what the recording holds after
  // its moment; any other starts the recording over from it.
  std::unordered_map<std::uint64_t, Nanos> own_states_;
  std::deque<std::uint64_t> own_order_;
};

}  // namespace qolt
