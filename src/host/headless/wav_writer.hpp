#pragma once
// The speaker's recorded sound as a WAV file: square waves of the queued tones, silence elsewhere.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/host.hpp"

namespace qolt {

constexpr int wav_sample_rate = 44'100;
// A quarter of full scale: loud enough to hear, far from clipping.
constexpr std::int16_t wav_amplitude = 8192;

// The samples of `run_length` nanoseconds of machine time at `rate` samples a second. Sample i
// stands for machine time i / rate s and belongs to the entry whose span [start, start +
// duration) holds that instant. A tone is a square wave alternating +A and -A, starting at +A
// at the entry's first sample and continuing its phase to the entry's end; silences, time no
// entry covers, and tones that cannot be sampled at this rate (at or above half of it) are 0.
// Only integer arithmetic decides the waveform, so the same entries give the same samples.
std::vector<std::int16_t> render_samples(const std::vector<SoundEntry>& entries, Nanos run_length,
                                         int rate);

// Writes render_samples(entries, run_length, wav_sample_rate) as a 16-bit mono PCM WAV file.
// On failure returns false and says why in *error (when given).
bool write_wav(const std::string& path, const std::vector<SoundEntry>& entries, Nanos run_length,
               std::string* error);

}  // namespace qolt
