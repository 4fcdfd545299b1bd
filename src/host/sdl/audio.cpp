#include "host/sdl/audio.hpp"

#include <cmath>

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
  SDL_AudioSpec want{};
  want.freq = sample_rate;
  want.format = AUDIO_F32SYS;
  want.channels = 1;
  want.samples = 512;
  want.callback = &SdlAudio::callback;
  want.userdata = audio.get();
  SDL_AudioSpec have{};
  audio->device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (audio->device_ == 0) {
    if (error) *error = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  SDL_PauseAudioDevice(audio->device_, 0);
  return audio;
}

SdlAudio::~SdlAudio() {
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

// A device started again finds its clock far off the real one, and follows it at once (see
// fill): the next entry plays whole, a latency after it is due.
void SdlAudio::rest() { SDL_PauseAudioDevice(device_, 1); }

void SdlAudio::wake() { SDL_PauseAudioDevice(device_, 0); }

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
