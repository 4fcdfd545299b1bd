#pragma once
// The speaker's sound as samples: square waves of the queued entries' frequencies, with true
// silences between them. Plain logic: the audio device's callback drives it.
#include <deque>

#include "platform/host.hpp"

namespace qolt {

class SquareSynth {
 public:
  // A comfortable level: about a fifth of full scale.
  static constexpr float volume = 0.22f;
  // The loudest the player can turn it: the comfortable level times this.
  static constexpr double max_gain = 1.0 / 0.7;
  // Tones fade in and out over this long, so their edges do not click.
  static constexpr double ramp_seconds = 0.0015;

  explicit SquareSynth(int sample_rate);

  // One more entry of the speaker (entries come in time order).
  void add(const SoundEntry& entry);
  // Fills `n` samples; sample i sounds at machine time start + i * step (nanoseconds).
  // Entries that have ended by then are dropped; one that began earlier sounds on from there.
  void render(float* out, int n, double start, double step);
  // Nothing is sounding (the last sample was silent).
  bool quiet() const { return gain_ == 0.0; }
  std::size_t pending() const { return entries_.size(); }
  void clear();
  // The player's loudness: 1 the comfortable level, 0 silent (up to max_gain).
  void set_gain(double gain);

 private:
  double rate_;
  double ramp_step_;
  std::deque<SoundEntry> entries_;
  double phase_ = 0.0;  // 0..1 through the current wave
  double frequency_ = 0.0;
  double gain_ = 0.0;   // the fade: 0 silent .. 1 full
  double level_ = 1.0;  // the player's loudness
};

}  // namespace qolt
