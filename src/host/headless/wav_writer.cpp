#include "host/headless/wav_writer.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>

namespace qolt {

namespace {

constexpr Nanos second = 1'000'000'000;

// The first sample whose instant is at or after machine time t (t >= 0): ceil(t * rate / 1e9),
// split so that the product cannot overflow.
std::int64_t first_sample_at(Nanos t, int rate) {
  const std::int64_t whole = t / second;
  const std::int64_t part = t % second;
  return whole * rate + (part * rate + second - 1) / second;
}

// The phase step per sample of a tone, in 1/2^32 of a period; 0 when the tone cannot be sampled.
std::uint32_t phase_step(double frequency, int rate) {
  if (!(frequency > 0.0) || !(frequency < rate / 2.0)) return 0;
  return static_cast<std::uint32_t>(std::llround(frequency * 4294967296.0 / rate));
}

void put_u16(std::string& out, std::uint32_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void put_u32(std::string& out, std::uint32_t v) {
  put_u16(out, v & 0xFFFF);
  put_u16(out, v >> 16);
}

}  // namespace

std::vector<std::int16_t> render_samples(const std::vector<SoundEntry>& entries, Nanos run_length,
                                         int rate) {
  if (run_length <= 0 || rate <= 0) return {};
  const std::int64_t total = first_sample_at(run_length, rate);
  std::vector<std::int16_t> samples(static_cast<std::size_t>(total), 0);
  for (const SoundEntry& entry : entries) {
    if (entry.duration <= 0 || entry.start + entry.duration <= 0) continue;
    // Time before machine time 0 is not part of the recording.
    const std::int64_t begin = first_sample_at(std::max<Nanos>(entry.start, 0), rate);
    const std::int64_t end = std::min(first_sample_at(entry.start + entry.duration, rate), total);
    // Entries are laid down in order, a later one over an earlier one; a silence writes 0.
    const std::uint32_t step = phase_step(entry.frequency, rate);
    std::uint32_t phase = 0;
    for (std::int64_t i = begin; i < end; ++i) {
      std::int16_t value = 0;
      if (step != 0) {
        value = phase < 0x8000'0000u ? wav_amplitude : static_cast<std::int16_t>(-wav_amplitude);
      }
      samples[static_cast<std::size_t>(i)] = value;
      phase += step;
    }
  }
  return samples;
}

bool write_wav(const std::string& path, const std::vector<SoundEntry>& entries, Nanos run_length,
               std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error != nullptr) *error = why;
    return false;
  };
  // A WAV file counts its size in 32 bits: a little over 13 hours of sound at 44100 Hz.
  constexpr std::int64_t max_samples = (0xFFFF'FFFFll - 36) / 2;
  if (run_length > 0 && first_sample_at(run_length, wav_sample_rate) > max_samples) {
    return fail("sound recording too long for a WAV file: " + path);
  }
  const std::vector<std::int16_t> samples = render_samples(entries, run_length, wav_sample_rate);
  const auto data_bytes = static_cast<std::uint32_t>(samples.size() * 2);

  std::string out;
  out.reserve(44 + data_bytes);
  out += "RIFF";
  put_u32(out, 36 + data_bytes);
  out += "WAVE";
  out += "fmt ";
  put_u32(out, 16);                        // size of the format block
  put_u16(out, 1);                         // PCM
  put_u16(out, 1);                         // mono
  put_u32(out, wav_sample_rate);           // samples a second
  put_u32(out, wav_sample_rate * 2);       // bytes a second
  put_u16(out, 2);                         // bytes a sample
  put_u16(out, 16);                        // bits a sample
  out += "data";
  put_u32(out, data_bytes);
  for (std::int16_t s : samples) put_u16(out, static_cast<std::uint16_t>(s));

  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (!file) return fail("cannot create " + path + ": " + std::strerror(errno));
  file.write(out.data(), static_cast<std::streamsize>(out.size()));
  file.close();
  if (!file) return fail("cannot write " + path + ": " + std::strerror(errno));
  return true;
}

}  // namespace qolt
