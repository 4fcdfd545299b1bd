#include "host/sdl/square_synth.hpp"

#include <algorithm>
#include <cmath>

namespace qolt {

namespace {
// The correction at a step of the wave that keeps a square wave of high notes from sounding
// with the mirror tones that sampling a sharp edge makes (t: where in the wave, dt: one sample).
double edge_correction(double t, double dt) {
  if (t < dt) {
    t /= dt;
    return t + t - t * t - 1.0;
  }
  if (t > 1.0 - dt) {
    t = (t - 1.0) / dt;
    return t * t + t + t + 1.0;
  }
  return 0.0;
}
}  // namespace

SquareSynth::SquareSynth(int sample_rate)
    : rate_(sample_rate), ramp_step_(1.0 / (ramp_seconds * sample_rate)) {}

void SquareSynth::add(const SoundEntry& entry) {
  if (entry.duration <= 0) return;
  entries_.push_back(entry);
}

void SquareSynth::clear() {
  entries_.clear();
  gain_ = 0.0;
  phase_ = 0.0;
}

void SquareSynth::set_gain(double gain) { level_ = std::clamp(gain, 0.0, max_gain); }

void SquareSynth::render(float* out, int n, double start, double step) {
  for (int i = 0; i < n; ++i) {
    const double t = start + i * step;
    while (!entries_.empty() && static_cast<double>(entries_.front().start + entries_.front().duration) <= t) {
      entries_.pop_front();
    }
    const bool sounding = !entries_.empty() && static_cast<double>(entries_.front().start) <= t &&
                          entries_.front().frequency > 0.0;
    if (sounding) {
      // A tone that follows a tone goes on from where the wave is; one after a silence starts
      // its wave afresh.
      if (gain_ == 0.0) phase_ = 0.0;
      frequency_ = entries_.front().frequency;
      gain_ = std::min(1.0, gain_ + ramp_step_);
    } else {
      gain_ = std::max(0.0, gain_ - ramp_step_);
    }
    if (gain_ == 0.0) {
      out[i] = 0.0f;
      continue;
    }
    // A tone above half the sample rate cannot be played: it would only alias.
    const double dt = std::min(frequency_ / rate_, 0.5);
    double v = phase_ < 0.5 ? 1.0 : -1.0;
    v += edge_correction(phase_, dt);
    v -= edge_correction(std::fmod(phase_ + 0.5, 1.0), dt);
    out[i] = static_cast<float>(volume * level_ * gain_ * v);
    phase_ += dt;
    if (phase_ >= 1.0) phase_ -= 1.0;
  }
}

}  // namespace qolt
