#pragma once
// The speaker through SDL audio: the entries of the play queue are rendered on the audio
// device's clock, in step with machine time.
#include <SDL.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "host/sdl/square_synth.hpp"

namespace qolt {

class SdlAudio {
 public:
  static constexpr int sample_rate = 44'100;
  // Machine time reaches the loudspeaker this much later than it is due in real time: enough
  // for the machine running a frame ahead and a device buffer, short enough to be unnoticed.
  static constexpr Nanos latency = 60'000'000;

  // Opens the default output device. Returns nullptr with SDL's reason in `error`.
  static std::unique_ptr<SdlAudio> open(std::string* error);
  ~SdlAudio();
  SdlAudio(const SdlAudio&) = delete;
  SdlAudio& operator=(const SdlAudio&) = delete;

  // Machine time m is due at real time m - offset (the pacing's base pair).
  void set_clock_offset(Nanos offset);
  void sound(const SoundEntry& entry);
  // The entries not yet played out (for tests).
  std::size_t pending();

 private:
  SdlAudio() : synth_(sample_rate) {}
  static void SDLCALL callback(void* self, Uint8* stream, int len);
  void fill(float* out, int n);

  SDL_AudioDeviceID device_ = 0;
  std::mutex mutex_;
  SquareSynth synth_;
  std::atomic<Nanos> offset_{0};
  std::atomic<bool> clock_set_{false};
  // The audio thread's own: the machine time of the next sample, and how far it is off the
  // real clock on average (the two clocks drift apart slowly, and callbacks come unevenly).
  double cursor_ = 0.0;
  bool cursor_set_ = false;
  double drift_ = 0.0;
};

}  // namespace qolt
