#pragma once
// The speaker's recorded sound as a WAV file: square waves of the queued tones, silence elsewhere.
#include <array>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "platform/host.hpp"

namespace qolt {

constexpr int wav_sample_rate = 44'100;
// A quarter of full scale: loud enough to hear, far from clipping.
constexpr std::int16_t wav_amplitude = 8192;
// A WAV file counts its size in 32 bits: 2,147,483,629 samples, a little over 13 h 31 min at
// 44100 Hz.
constexpr std::int64_t wav_max_samples = (0xFFFF'FFFFll - 36) / 2;

// The first sample whose instant is at or after machine time t (t >= 0) at `rate` samples a
// second: sample i stands for machine time i / rate s.
std::int64_t first_sample_at(Nanos t, int rate);

// Turns the speaker's entries into samples in order, a block at a time, as the run goes on.
// Sample i belongs to the entry whose span [start, start + duration) holds its instant. A tone
// is a square wave alternating +A and -A, starting at +A at the entry's first sample and
// continuing its phase to the entry's end; silences, time no entry covers, and tones that cannot
// be sampled at this rate (at or above half of it) are 0. Entries come in the order the speaker
// plays them; one that starts before the end of the entry before it cuts that one short. Only
// integer arithmetic decides the waveform, so the same entries give the same samples.
class SampleStream {
 public:
  explicit SampleStream(int rate, std::int64_t max_samples = INT64_MAX);
  virtual ~SampleStream() = default;

  // The sound begins at machine time t instead of 0 (a run taken up from a save state): the
  // first sample made is the first at or after t. Called before anything else.
  void start_at(Nanos t);
  // The next entry the speaker plays.
  void add(const SoundEntry& entry);
  // Machine time has reached t: no entry handed over later can sound before it, so every sample
  // before it is made. The entries kept waiting are only those that have not ended by then.
  void reach(Nanos t);
  // The run ended after `run_length` nanoseconds: the samples up to its end are made (entries
  // past the end are cut off).
  void finish(Nanos run_length);

  // Hands the samples made so far over to take() now, instead of when a block is full (a
  // frontend that plays the sound as it comes wants each frame's samples with the frame).
  void flush();

  std::int64_t samples_made() const { return next_ - first_; }
  // True when the sound reached the most samples the stream may make and stopped there.
  bool stopped_at_limit() const { return stopped_; }

 protected:
  // Receives the samples in order, a block at a time.
  virtual void take(const std::int16_t* samples, std::size_t count) = 0;

 private:
  struct Tone {
    std::int64_t begin, end;  // samples [begin, end)
    std::uint32_t step;       // phase step per sample, in 1/2^32 of a period; 0 for silence
  };
  void make_until(std::int64_t end);

  int rate_;
  std::int64_t max_samples_;
  bool stopped_ = false;
  std::deque<Tone> waiting_;  // entries not wholly made yet, in order
  std::int64_t first_ = 0;    // the first sample of the sound
  std::int64_t next_ = 0;     // the first sample not made yet
  static constexpr std::size_t block_samples = 32'768;  // 64 KiB: the file is written in blocks this big
  std::array<std::int16_t, block_samples> block_{};
  std::size_t in_block_ = 0;
};

// All the samples of `run_length` nanoseconds of machine time at `rate` samples a second.
std::vector<std::int16_t> render_samples(const std::vector<SoundEntry>& entries, Nanos run_length,
                                         int rate);

// A 16-bit mono PCM WAV file at wav_sample_rate, written as the sound is made: memory stays
// the same however long the run. The sizes in the header are kept up to date about every
// second of sound and written at the end, for what is in the file (where the file cannot be
// sought, as on a pipe, the header gives the largest sizes, as for a stream of unknown length).
// The sound stops at the most samples a WAV file holds.
class WavFile : public SampleStream {
 public:
  // `max_samples`: where the sound stops (the format's limit; tests give a smaller one).
  explicit WavFile(std::int64_t max_samples = wav_max_samples) : SampleStream(wav_sample_rate, max_samples) {}
  ~WavFile() override;
  WavFile(const WavFile&) = delete;
  WavFile& operator=(const WavFile&) = delete;

  // Creates the file; false with a message if it cannot be created.
  bool open(const std::string& path, std::string* error);
  // Makes the samples to the end of the run, writes the sizes and closes the file. False with
  // a message when a write failed, or when the sound was stopped at the format's limit.
  bool close(Nanos run_length, std::string* error);

 private:
  void take(const std::int16_t* samples, std::size_t count) override;
  void put(const void* bytes, std::size_t size);
  bool write_sizes();

  std::string path_;
  int fd_ = -1;
  bool seekable_ = false;
  int write_errno_ = 0;          // the first failed write
  std::uint64_t data_bytes_ = 0;    // the sound's bytes in the file
  std::uint64_t header_bytes_ = 0;  // the sound's bytes the header counts
};

// Writes render_samples(entries, run_length, wav_sample_rate) as a 16-bit mono PCM WAV file.
// On failure returns false and says why in *error (when given).
bool write_wav(const std::string& path, const std::vector<SoundEntry>& entries, Nanos run_length,
               std::string* error);

}  // namespace qolt
