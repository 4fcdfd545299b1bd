#pragma once
// The speaker through SDL audio: the entries of the play queue, already put on the real clock
// by the real-time host, are rendered on the audio device's clock.
#include <SDL.h>

#include <memory>
#include <mutex>
#include <string>

#include "host/sdl/square_synth.hpp"

namespace qolt {

class SdlAudio {
 public:
  static constexpr int sample_rate = 44'100;
  // An entry reaches the loudspeaker this much later than it is due in real time: enough for
  // the machine running a frame ahead and a device buffer, short enough to be unnoticed.
  static constexpr Nanos latency = 60'000'000;

  // Opens the default output device. Returns nullptr with SDL's reason in `error`.
  static std::unique_ptr<SdlAudio> open(std::string* error);
  ~SdlAudio();
  SdlAudio(const SdlAudio&) = delete;
  SdlAudio& operator=(const SdlAudio&) = delete;

  void sound(const SoundEntry& entry);
  // Drops every entry not yet played out.
  void clear();
  // Closes the device (nothing to sound: it wakes no one), and opens it again.
  void rest();
  void wake();
  void set_gain(double gain);
  // The entries not yet played out (for tests).
  std::size_t pending();
  // Whether the device is closed for a silence.
  bool resting() const { return device_ == 0; }

 private:
  SdlAudio() : synth_(sample_rate) {}
  bool open_device();
  static void SDLCALL callback(void* self, Uint8* stream, int len);
  void fill(float* out, int n);

  SDL_AudioDeviceID device_ = 0;
  std::mutex mutex_;
  SquareSynth synth_;
  // The audio thread's own: the real time of the next sample, and how far it is off the
  // real clock on average (the two clocks drift apart slowly, and callbacks come unevenly).
  double cursor_ = 0.0;
  bool cursor_set_ = false;
  double drift_ = 0.0;
};

}  // namespace qolt
