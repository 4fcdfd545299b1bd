#pragma once
// The window host itself, for the files of the host and its test (it shows SDL).
#include <SDL.h>

#include <array>
#include <map>
#include <memory>
#include <string>

#include "host/sdl/audio.hpp"
#include "host/pacing.hpp"
#include "host/sdl/sdl_host.hpp"
#include "host/stick.hpp"
#include "host/sdl/window.hpp"
#include "host/recording.hpp"

namespace qolt {

class SdlHost final : public Host {
 public:
  // Machine time between two syncs: input reaches the game within this much of its arrival.
  static constexpr Nanos sync_interval = 2'000'000;
  // The error stop leaves its message up this long at most.
  static constexpr Nanos error_wait = 30'000'000'000;

  static std::unique_ptr<SdlHost> create(const SdlOptions& options, std::string* error);
  ~SdlHost() override;
  SdlHost(const SdlHost&) = delete;
  SdlHost& operator=(const SdlHost&) = delete;

  Nanos sync(Pc& pc, Nanos now) override;
  void sound(const SoundEntry& entry) override;
  void error_stop(Pc& pc, const std::string& message) override;

  // For tests and tools.
  bool has_audio() const { return audio_ != nullptr; }
  SdlAudio* audio() { return audio_.get(); }
  const Pacer& pacer() const { return pacer_; }
  Window& window() { return *window_; }
  const StickState& stick() const { return stick_; }

 private:
  struct Gamepad {
    SDL_GameController* controller = nullptr;
    PadControls controls;
  };

  explicit SdlHost(const SdlOptions& options);
  // Handles every event that is waiting; throws ProgramEnd when the window was closed.
  void poll_events(Pc& pc);
  // Sleeps up to `ms` milliseconds or until an event arrives, and handles what arrived.
  void wait_events(int ms, Pc& pc);
  void handle_event(const SDL_Event& e, Pc& pc);
  void handle_key(const SDL_KeyboardEvent& e, Pc& pc);
  void handle_keyboard_stick(const SDL_KeyboardEvent& e);
  void handle_gamepad(const SDL_Event& e);
  // Hands the combined stick and buttons to the PC at machine time `now`.
  void update_joystick(Pc& pc, Nanos now);
  // Hands one input event to the PC at the machine time of this sync, and to the recording.
  void deliver(Pc& pc, ScriptEvent ev);
  // The window was closed: the recording ends here, and so does the program.
  [[noreturn]] void close_window();
  // Shows the screen if a picture is due.
  void present_if_due(Pc& pc, Nanos real);
  // Machine time is ahead of real time: sleep until real time has caught up.
  void hold_back(Pc& pc, Nanos now);

  SdlOptions options_;
  std::unique_ptr<Window> window_;
  std::unique_ptr<SdlAudio> audio_;
  std::map<SDL_JoystickID, Gamepad> pads_;
  StickState stick_;
  Pacer pacer_;
  FrameClock frames_{16'666'667};
  StickReport stick_report_;  // what the PC has been told of the stick
  bool swallow_text_ = false;
  Nanos input_time_ = 0;  // the machine time of the sync under way: input takes effect then
};

}  // namespace qolt
