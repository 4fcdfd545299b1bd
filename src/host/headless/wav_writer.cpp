#include "host/headless/wav_writer.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "host/headless/output_file.hpp"
#include "host/script_words.hpp"

namespace qolt {

namespace {

constexpr Nanos second = 1'000'000'000;

// The phase step per sample of a tone, in 1/2^32 of a period; 0 when the tone cannot be sampled.
std::uint32_t phase_step(double frequency, int rate) {
  if (!(frequency > 0.0) || !(frequency < rate / 2.0)) return 0;
  return static_cast<std::uint32_t>(std::llround(frequency * 4294967296.0 / rate));
}

void put_u16(unsigned char* out, std::uint32_t v) {
  out[0] = static_cast<unsigned char>(v & 0xFF);
  out[1] = static_cast<unsigned char>((v >> 8) & 0xFF);
}
void put_u32(unsigned char* out, std::uint32_t v) {
  put_u16(out, v & 0xFFFF);
  put_u16(out + 2, v >> 16);
}

// The 44-byte header of a file of `samples` samples.
std::array<unsigned char, 44> wav_header(std::int64_t samples) {
  const auto data_bytes = static_cast<std::uint32_t>(samples * 2);
  std::array<unsigned char, 44> h{};
  std::memcpy(&h[0], "RIFF", 4);
  put_u32(&h[4], 36 + data_bytes);
  std::memcpy(&h[8], "WAVEfmt ", 8);
  put_u32(&h[16], 16);                   // size of the format block
  put_u16(&h[20], 1);                    // PCM
  put_u16(&h[22], 1);                    // mono
  put_u32(&h[24], wav_sample_rate);      // samples a second
  put_u32(&h[28], wav_sample_rate * 2);  // bytes a second
  put_u16(&h[32], 2);                    // bytes a sample
  put_u16(&h[34], 16);                   // bits a sample
  std::memcpy(&h[36], "data", 4);
  put_u32(&h[40], data_bytes);
  return h;
}

// A length of sound as H:MM:SS.cc.
std::string length_text(std::int64_t samples) {
  const std::int64_t cs = samples * 100 / wav_sample_rate;
  char buf[48];
  std::snprintf(buf, sizeof buf, "%lld:%02lld:%02lld.%02lld", static_cast<long long>(cs / 360'000),
                static_cast<long long>(cs / 6000 % 60), static_cast<long long>(cs / 100 % 60),
                static_cast<long long>(cs % 100));
  return buf;
}

}  // namespace

std::int64_t first_sample_at(Nanos t, int rate) {
  // ceil(t * rate / 1e9), split so that the product cannot overflow.
  const std::int64_t whole = t / second;
  const std::int64_t part = t % second;
  return whole * rate + (part * rate + second - 1) / second;
}

SampleStream::SampleStream(int rate, std::int64_t max_samples) : rate_(rate), max_samples_(max_samples) {}

void SampleStream::start_at(Nanos t) { first_ = next_ = first_sample_at(t, rate_); }

void SampleStream::add(const SoundEntry& entry) {
  if (rate_ <= 0 || entry.duration <= 0 || entry.start + entry.duration <= 0) return;
  // Time before machine time 0 is not part of the recording.
  const std::int64_t begin = first_sample_at(std::max<Nanos>(entry.start, 0), rate_);
  const std::int64_t end = first_sample_at(entry.start + entry.duration, rate_);
  if (end <= begin) return;
  waiting_.push_back(Tone{begin, end, phase_step(entry.frequency, rate_)});
}

void SampleStream::reach(Nanos t) {
  if (rate_ > 0 && t > 0) make_until(first_sample_at(t, rate_));
}

void SampleStream::finish(Nanos run_length) {
  reach(run_length);
  flush();
  waiting_.clear();
}

void SampleStream::make_until(std::int64_t end) {
  if (end - first_ > max_samples_) {
    end = first_ + max_samples_;
    stopped_ = true;
  }
  while (next_ < end) {
    // The entries that are over, or cut short by the next one, are done.
    while (!waiting_.empty() && (waiting_.front().end <= next_ || (waiting_.size() > 1 && waiting_[1].begin <= next_)))
      waiting_.pop_front();
    std::int64_t stop = end;
    Tone* tone = nullptr;
    if (!waiting_.empty()) {
      Tone& front = waiting_.front();
      if (next_ < front.begin) {
        stop = std::min(stop, front.begin);  // silence until it starts
      } else {
        tone = &front;
        stop = std::min(stop, front.end);
        if (waiting_.size() > 1) stop = std::min(stop, waiting_[1].begin);
      }
    }
    while (next_ < stop) {
      if (tone == nullptr || tone->step == 0) {
        // Whole blocks of silence go out from a block of zeros kept for it.
        static constexpr std::array<std::int16_t, block_samples> silence{};
        if (in_block_ == 0 && stop - next_ >= static_cast<std::int64_t>(silence.size())) {
          take(silence.data(), silence.size());
          next_ += static_cast<std::int64_t>(silence.size());
          continue;
        }
      }
      const auto n = static_cast<std::size_t>(std::min<std::int64_t>(stop - next_, static_cast<std::int64_t>(block_.size() - in_block_)));
      std::int16_t* out = block_.data() + in_block_;
      if (tone != nullptr && tone->step != 0) {
        // The phase starts at 0 at the tone's first sample and runs on (modulo a period).
        std::uint32_t phase = static_cast<std::uint32_t>(next_ - tone->begin) * tone->step;
        for (std::size_t i = 0; i < n; ++i, phase += tone->step)
          out[i] = phase < 0x8000'0000u ? wav_amplitude : static_cast<std::int16_t>(-wav_amplitude);
      } else {
        std::fill(out, out + n, std::int16_t{0});
      }
      in_block_ += n;
      next_ += static_cast<std::int64_t>(n);
      if (in_block_ == block_.size()) flush();
    }
  }
}

void SampleStream::flush() {
  if (in_block_ == 0) return;
  take(block_.data(), in_block_);
  in_block_ = 0;
}

namespace {
class SampleVector : public SampleStream {
 public:
  explicit SampleVector(int rate) : SampleStream(rate) {}
  std::vector<std::int16_t> samples;

 private:
  void take(const std::int16_t* s, std::size_t count) override { samples.insert(samples.end(), s, s + count); }
};
}  // namespace

std::vector<std::int16_t> render_samples(const std::vector<SoundEntry>& entries, Nanos run_length,
                                         int rate) {
  SampleVector stream(rate);
  for (const SoundEntry& entry : entries) stream.add(entry);
  stream.finish(run_length);
  return std::move(stream.samples);
}

WavFile::~WavFile() {
  if (fd_ >= 0) ::close(fd_);
}

bool WavFile::open(const std::string& path, std::string* error) {
  path_ = path;
  fd_ = open_output(path, O_TRUNC);
  if (fd_ < 0) {
    if (error) *error = cannot_create(path, errno);
    return false;
  }
  // A file that can be sought gets its sizes as it grows; a pipe gets the largest sizes now.
  seekable_ = ::lseek(fd_, 0, SEEK_SET) == 0;
  const auto header = wav_header(seekable_ ? 0 : wav_max_samples);
  write_errno_ = write_all(fd_, header.data(), header.size());
  return true;
}

void WavFile::put(const void* bytes, std::size_t size) {
  if (write_errno_ != 0) return;  // nothing more after a write that failed: the file holds the sound up to there
  std::size_t done = 0;
  write_errno_ = write_all(fd_, bytes, size, &done);
  data_bytes_ += done;
}

void WavFile::take(const std::int16_t* samples, std::size_t count) {
  if (fd_ < 0) return;
  // Little-endian 16-bit samples: on such a machine they are written as they lie in memory.
  if constexpr (std::endian::native == std::endian::little) {
    put(samples, 2 * count);
  } else {
    unsigned char bytes[2 * 8192];
    while (count > 0) {
      const std::size_t n = std::min(count, sizeof bytes / 2);
      for (std::size_t i = 0; i < n; ++i) put_u16(bytes + 2 * i, static_cast<std::uint16_t>(samples[i]));
      put(bytes, 2 * n);
      samples += n;
      count -= n;
    }
  }
  // About every second of sound the header's sizes are brought up to date, so that a run
  // killed on the way (SIGKILL, a power cut) still leaves a file that reads to near its end.
  if (seekable_ && write_errno_ == 0 && data_bytes_ >= header_bytes_ + 2 * wav_sample_rate) write_sizes();
}

// The header's sizes for the whole samples in the file now, written in place (no seek: the
// file's offset stays at its end).
bool WavFile::write_sizes() {
  const auto header = wav_header(static_cast<std::int64_t>(data_bytes_ / 2));
  if (::pwrite(fd_, header.data(), header.size(), 0) != static_cast<ssize_t>(header.size())) return false;
  header_bytes_ = data_bytes_;
  return true;
}

bool WavFile::close(Nanos run_length, std::string* error) {
  if (fd_ < 0) return true;
  finish(run_length);
  if (seekable_) {
    // After a failed write (a full disk) the header counts what did go in, and a half sample
    // at the end goes.
    struct stat st {};
    if (write_errno_ != 0 && data_bytes_ % 2 != 0 && ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode) &&
        ::ftruncate(fd_, static_cast<off_t>(44 + data_bytes_ - 1)) == 0)
      --data_bytes_;
    if (!write_sizes() && write_errno_ == 0) write_errno_ = errno ? errno : EIO;
  }
  if (::close(fd_) != 0 && write_errno_ == 0) write_errno_ = errno ? errno : EIO;
  fd_ = -1;
  if (write_errno_ != 0) {
    if (error) *error = "cannot write " + printable_name(path_) + ": " + std::strerror(write_errno_);
    return false;
  }
  if (stopped_at_limit()) {
    if (error)
      *error = "sound recording too long for a WAV file: " + path_ + " stops after " + length_text(samples_made()) +
               ", the most it can hold";
    return false;
  }
  return true;
}

bool write_wav(const std::string& path, const std::vector<SoundEntry>& entries, Nanos run_length,
               std::string* error) {
  if (run_length > 0 && first_sample_at(run_length, wav_sample_rate) > wav_max_samples) {
    if (error) *error = "sound recording too long for a WAV file: " + path;
    return false;
  }
  WavFile file;
  if (!file.open(path, error)) return false;
  for (const SoundEntry& entry : entries) file.add(entry);
  return file.close(run_length, error);
}

}  // namespace qolt
