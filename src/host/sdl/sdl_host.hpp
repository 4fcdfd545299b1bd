#pragma once
// The host for people in a window: the real-time host on SDL2's window, audio, keyboard and
// gamepads. This header includes no SDL, so main can build the host without seeing SDL.
#include <memory>
#include <string>

#include "host/realtime_host.hpp"
#include "host/settings.hpp"

namespace qolt {

class Session;

class InputRecorder;

struct SdlOptions {
  int scale = 3;            // integer scale of the 320x200 picture
  bool aspect = true;       // stretch to 4:3 as the monitors of the day showed 320x200
  bool fullscreen = false;
  bool mute = false;
  bool joystick = true;     // false: no joystick at all (neither gamepad nor keyboard stick)
  int volume = default_volume;  // the speaker's level, 0..100
  std::string capture_dir;  // where captured pictures go (empty: the pictures folder's qolt)
  InputRecorder* recorder = nullptr;  // told every input event handed to the PC (--record)
  HostKeys keys;                      // the keys the player chose
};

// The window's host: the real-time host on SDL's services.
class WindowHost {
 public:
  virtual ~WindowHost() = default;
  // Runs the session in the window until the program ends or the window is closed; returns
  // the exit status.
  virtual int run(Session& session) = 0;
};

// What the real-time host is to do, from the window's options.
RealtimeOptions realtime_options(const SdlOptions& options);

// Opens the window and the audio device. Returns nullptr with a one-line reason in `error` when
// there is no display.
std::unique_ptr<WindowHost> make_sdl_host(const SdlOptions& options, std::string* error);

// The real time of day now (local time), to start the machine's clock from.
Nanos real_time_of_day();

}  // namespace qolt
