#include "host/sdl/audio.hpp"

#include <cmath>
#include <cstdio>

#include "host/sdl/host_clock.hpp"

namespace qolt {

namespace {
constexpr double step_ns = 1e9 / SdlAudio::sample_rate;
// Further off than this, the sound jumps to the clock at once (the device was held up);
// closer, it is moved only while nothing sounds.
constexpr double jump_ns = 150e6;
constexpr double settle_ns = 4e6;
}  // namespace

std::unique_ptr<SdlAudio> SdlAudio::open(std::string* error) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    if (error) *error = SDL_GetError();
    return nullptr;
  }
  std::unique_ptr<SdlAudio> audio(new SdlAudio());
  if (!audio->open_device()) {
    if (error) *error = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  return audio;
}

bool SdlAudio::open_device() {
  SDL_AudioSpec want{};
  want.freq = sample_rate;
  want.format = AUDIO_F32SYS;
  want.channels = 1;
  want.samples = 512;
  want.callback = &SdlAudio::callback;
  want.userdata = this;
  SDL_AudioSpec have{};
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device_ == 0) return false;
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

SdlAudio::~SdlAudio() {
  // Closing the device ends the callbacks, which use synth_ and mutex_, before those members are
  // destroyed.
  if (device_ != 0) SDL_CloseAudioDevice(device_);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudio::sound(const SoundEntry& entry) {
  std::lock_guard<std::mutex> lock(mutex_);
  synth_.add(entry);
}

void SdlAudio::clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  synth_.clear();
}

// A paused device's thread still wakes for every period (to play silence): resting closes the
// device, and waking opens it again, whose first period follows the real clock at once (see
// fill): the next entry plays whole, a latency after it is due.
void SdlAudio::rest() {
  if (device_ == 0) return;
  SDL_CloseAudioDevice(device_);
  device_ = 0;
  std::lock_guard<std::mutex> lock(mutex_);
  cursor_set_ = false;
  drift_ = 0.0;
}

void SdlAudio::wake() {
  if (device_ != 0) return;
  if (!open_device()) std::fprintf(stderr, "qolt: the audio device did not open again (%s); playing silent\n", SDL_GetError());
}

void SdlAudio::set_gain(double gain) {
  std::lock_guard<std::mutex> lock(mutex_);
  synth_.set_gain(gain);
}

std::size_t SdlAudio::pending() {
  std::lock_guard<std::mutex> lock(mutex_);
  return synth_.pending();
}

void SDLCALL SdlAudio::callback(void* self, Uint8* stream, int len) {
  static_cast<SdlAudio*>(self)->fill(reinterpret_cast<float*>(stream), len / static_cast<int>(sizeof(float)));
}

void SdlAudio::fill(float* out, int n) {
  // The real time whose sound is due at the loudspeaker now.
  const double target = static_cast<double>(real_now() - latency);
  std::lock_guard<std::mutex> lock(mutex_);
  if (!cursor_set_) {
    cursor_ = target;
    cursor_set_ = true;
  }
  const double off = target - cursor_;
  // Callbacks come unevenly, so the offset is averaged, a twentieth of the difference at a time. A
  // steady 5 ms offset takes 32 callbacks, about 0.37 s at 512 samples, to bring drift_ past 4 ms.
  drift_ += (off - drift_) * 0.05;
  if (std::abs(off) > jump_ns) {
    cursor_ = target;
    drift_ = 0.0;
  } else if (synth_.quiet() && std::abs(drift_) > settle_ns) {
    cursor_ += drift_;
    drift_ = 0.0;
  }
  synth_.render(out, n, cursor_, step_ns);
  cursor_ += n * step_ns;
}

}  // namespace qolt
