#pragma once
// What the real-time host needs, from SDL: the window, the audio device, the keyboard and
// gamepads, the clock and sleeping. Only translation lives here; the host's logic is shared
// with the page (src/host/realtime_host.cpp).
#include <SDL.h>

#include <deque>
#include <map>
#include <memory>
#include <string>

#include "host/host_services.hpp"
#include "host/sdl/audio.hpp"
#include "host/sdl/sdl_host.hpp"
#include "host/sdl/window.hpp"
#include "host/sdl/x11_wait.hpp"
#include "host/sdl/x11_window_gone.hpp"

namespace qolt {

class SdlServices final : public HostServices {
 public:
  // Starts SDL's video (and, as asked, gamepads and audio) and opens the window. Returns
  // nullptr with a one-line reason in `error` when there is no display.
  static std::unique_ptr<SdlServices> open(const SdlOptions& options, std::string* error);
  ~SdlServices() override;
  SdlServices(const SdlServices&) = delete;
  SdlServices& operator=(const SdlServices&) = delete;

  Nanos now() override;
  void wait(Nanos duration) override;
  bool next_event(HostEvent& event) override;
  bool present(const Picture& picture, RowBand changed, bool whole) override;
  Nanos frame_period() override { return window_->refresh_period(); }
  PixelOrder pixel_order() const override { return PixelOrder::xrgb; }
  void sound(const SoundEntry& entry) override;
  void stop_sound() override;
  void rest_sound() override;
  void wake_sound() override;
  void set_volume(double gain) override;
  std::string save_picture(const IndexedImage& image) override;
  bool store_state(const std::string& slot, const std::string& bytes, std::string* where, std::string* error) override;
  bool fetch_state(const std::string& slot, std::string& bytes, std::string* where, std::string* error) override;
  void set_icon(const RgbaImage& icon) override;
  void toggle_fullscreen() override { window_->toggle_fullscreen(); }
  void show_status(const std::string&) override {}

  // For tests and tools.
  Window& window() { return *window_; }
  void start_devices_now() { start_devices(); }
  SdlAudio* audio() { return audio_.get(); }

 private:
  struct Gamepad {
    SDL_GameController* controller = nullptr;
    PadControls controls;
  };

  SdlServices() = default;
  // The host's event for an SDL event; false when it is nothing for the host.
  bool translate(const SDL_Event& e, HostEvent& out);
  bool translate_gamepad(const SDL_Event& e, HostEvent& out);
  // Starts the gamepads and the audio device, once.
  void start_devices();

  std::unique_ptr<Window> window_;
  std::unique_ptr<SdlAudio> audio_;
  std::unique_ptr<X11Wait> x11_;  // the lean sleep, on X11 without gamepads
  std::unique_ptr<X11WindowGone> x11_gone_;  // the window destroyed from outside, on X11
  bool told_gone_ = false;
  std::map<SDL_JoystickID, Gamepad> pads_;
  std::string capture_dir_;
  bool want_pads_ = false, want_audio_ = false;  // to be started after the first picture
  double gain_ = 1.0;
  bool sound_resting_ = false;  // the host let the speaker rest: a device opened now starts paused
  std::deque<HostEvent> waiting_;  // events that woke a wait
  bool pumped_ = false;            // SDL's queue was filled for this round of next_event
  Nanos last_sdl_pump_ = 0;
  Nanos last_stir_ = 0;  // when a sleep was last ended by X
  // SDL is pumped at least this often, even while nothing comes through X; and at every round
  // this long after X had something.
  static constexpr Nanos quiet_pump_interval = 250'000'000;
  static constexpr Nanos stir_follow_up = 50'000'000;
};

}  // namespace qolt
