#include "host/headless/wav_writer.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/file_size_limit.hpp"
#include "support/temp_dir.hpp"

namespace qolt {
namespace {

constexpr Nanos second = 1'000'000'000;
constexpr double a_440 = 1'193'182.0 / 2711;  // A of octave 2 as the timer sounds it

std::uint32_t read_u32(const std::string& b, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}
std::uint16_t read_u16(const std::string& b, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) |
                                    static_cast<unsigned char>(b[at + 1]) << 8);
}

TEST(RenderSamples, ToneIsASquareWaveOfItsFrequencyAndSilenceIsZero) {
  const std::vector<SoundEntry> entries = {{0, second, a_440}, {second, second / 4, 0.0}};
  const auto samples = render_samples(entries, 3 * second / 2, 44'100);
  ASSERT_EQ(samples.size(), 66'150u);

  // The tone: only +A and -A, switching sign twice per period, in runs of 50 or 51 samples
  // (44100 / 880.25): the phase runs on without a jump for the whole second.
  int sign_changes = 0;
  std::size_t run = 1;
  for (std::size_t i = 0; i < 44'100; ++i) {
    ASSERT_TRUE(samples[i] == wav_amplitude || samples[i] == -wav_amplitude) << i;
    if (i == 0) continue;
    if (samples[i] != samples[i - 1]) {
      ++sign_changes;
      EXPECT_TRUE(run == 50 || run == 51) << "half period of " << run << " samples ending at " << i;
      run = 1;
    } else {
      ++run;
    }
  }
  EXPECT_NEAR(sign_changes / 2.0, 440.126, 1.0);
  EXPECT_EQ(samples[0], wav_amplitude);

  // The silence entry and the time after it are exactly 0.
  for (std::size_t i = 44'100; i < samples.size(); ++i) ASSERT_EQ(samples[i], 0) << i;
}

// Sample i stands for the instant i / 44100 s (sample 1 at 22675.74 ns): it sounds when an
// entry's span [start, start + duration) holds that instant.
TEST(RenderSamples, EntrySpansCoverTheSampleInstantsTheyHold) {
  struct Case {
    Nanos start, duration;
    std::vector<std::int16_t> first_four;
  };
  constexpr std::int16_t A = wav_amplitude;
  const std::vector<Case> cases = {
      {0, 1, {A, 0, 0, 0}},            // one nanosecond at 0 still holds sample 0
      {0, 22'675, {A, 0, 0, 0}},       // ends at 22675 ns, before sample 1
      {0, 22'676, {A, A, 0, 0}},       // ends at 22676 ns, after it
      {1, 22'674, {0, 0, 0, 0}},       // [1, 22675) holds no sample instant
      {22'675, 1, {0, A, 0, 0}},       // [22675, 22676) holds sample 1
      {22'676, 30'000, {0, 0, A, 0}},  // starts after sample 1; sample 2 is at 45351.47 ns
  };
  for (const Case& c : cases) {
    const auto samples = render_samples({{c.start, c.duration, 1000.0}}, 4 * 22'675, 44'100);
    ASSERT_EQ(samples.size(), 4u);
    EXPECT_EQ(std::vector<std::int16_t>(samples.begin(), samples.begin() + 4), c.first_four)
        << c.start << " + " << c.duration;
  }
}

TEST(RenderSamples, RunLengthSetsTheSampleCount) {
  EXPECT_EQ(render_samples({}, 0, 44'100).size(), 0u);
  EXPECT_EQ(render_samples({}, 1, 44'100).size(), 1u);
  EXPECT_EQ(render_samples({}, second, 44'100).size(), 44'100u);
  EXPECT_EQ(render_samples({}, second + 1, 44'100).size(), 44'101u);
  // Entries past the end are cut off.
  const auto samples = render_samples({{0, 10 * second, a_440}}, second / 100, 44'100);
  EXPECT_EQ(samples.size(), 441u);
}

TEST(RenderSamples, TonesThatCannotBeSampledAreSilent) {
  for (double f : {22'050.0, 30'000.0, -5.0, 0.0}) {
    const auto samples = render_samples({{0, second / 100, f}}, second / 100, 44'100);
    for (std::int16_t s : samples) ASSERT_EQ(s, 0) << f;
  }
}

TEST(WriteWav, WritesA16BitMonoPcmFile) {
  const testing::TempDir folder("wav-writer");
  const std::string path = (folder / "sound.wav").string();
  const std::vector<SoundEntry> entries = {{second / 10, second / 5, a_440}};
  const Nanos run = second / 2;
  std::string error;
  ASSERT_TRUE(write_wav(path, entries, run, &error)) << error;

  std::ifstream file(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const auto samples = render_samples(entries, run, 44'100);
  ASSERT_EQ(samples.size(), 22'050u);
  ASSERT_EQ(bytes.size(), 44 + 2 * samples.size());
  EXPECT_EQ(bytes.substr(0, 4), "RIFF");
  EXPECT_EQ(read_u32(bytes, 4), bytes.size() - 8);
  EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(read_u32(bytes, 16), 16u);      // format block size
  EXPECT_EQ(read_u16(bytes, 20), 1u);       // PCM
  EXPECT_EQ(read_u16(bytes, 22), 1u);       // mono
  EXPECT_EQ(read_u32(bytes, 24), 44'100u);  // samples a second
  EXPECT_EQ(read_u32(bytes, 28), 88'200u);  // bytes a second
  EXPECT_EQ(read_u16(bytes, 32), 2u);       // bytes a sample
  EXPECT_EQ(read_u16(bytes, 34), 16u);      // bits a sample
  EXPECT_EQ(bytes.substr(36, 4), "data");
  EXPECT_EQ(read_u32(bytes, 40), 2 * samples.size());
  for (std::size_t i = 0; i < samples.size(); ++i) {
    ASSERT_EQ(static_cast<std::int16_t>(read_u16(bytes, 44 + 2 * i)), samples[i]) << i;
  }
}

TEST(WriteWav, ReportsAFileThatCannotBeCreated) {
  std::string error;
  EXPECT_FALSE(write_wav("/nonexistent-dir/x.wav", {}, second, &error));
  EXPECT_NE(error.find("/nonexistent-dir/x.wav"), std::string::npos) << error;
  // Too long for the format's 32-bit sizes.
  EXPECT_FALSE(write_wav("/nonexistent-dir/x.wav", {}, 14 * 3600 * second, &error));
  EXPECT_NE(error.find("too long"), std::string::npos) << error;
}

// Samples made while the run goes on, each time up to the machine time an entry is handed over at
// (as the headless host makes them), are those of the whole run made at the end, whatever the
// entries and wherever the stream's blocks end.
TEST(SampleStream, MadeAsTheRunGoesTheSoundIsTheSameAsMadeAtTheEnd) {
  struct Case {
    const char* what;
    std::vector<SoundEntry> entries;
    Nanos run_length;
  };
  const std::vector<Case> cases = {
      {"a tune of back-to-back notes and rests",
       {{second / 10, second / 3, a_440}, {second / 10 + second / 3, second / 7, 0.0},
        {second / 10 + second / 3 + second / 7, 2 * second, 880.5}},
       4 * second},
      {"notes with silence between them", {{0, 1, 1000.0}, {5 * second, second, 523.0}, {7 * second, 3, 300.0}}, 9 * second},
      {"a note that outlasts the run", {{second, 60 * second, 261.6}}, 3 * second},
      {"a note cut short by the next", {{0, 10 * second, 440.0}, {2 * second, second, 660.0}}, 5 * second},
      {"tones that cannot be sampled", {{0, second, 30'000.0}, {second, second, -4.0}}, 2 * second},
      {"nothing at all", {}, 2 * second},
  };
  for (const Case& c : cases) {
    const std::vector<std::int16_t> whole = render_samples(c.entries, c.run_length, 44'100);
    struct Collect : SampleStream {
      Collect() : SampleStream(44'100) {}
      std::vector<std::int16_t> got;
      void take(const std::int16_t* s, std::size_t n) override { got.insert(got.end(), s, s + n); }
    } stream;
    Nanos now = 0;
    for (const SoundEntry& e : c.entries) {
      // Handed over at some time before it starts, after what came before.
      now = std::max(now, e.start - second / 20);
      stream.reach(now);
      stream.add(e);
    }
    stream.finish(c.run_length);
    EXPECT_EQ(stream.got, whole) << c.what;
    EXPECT_EQ(stream.samples_made(), static_cast<std::int64_t>(whole.size())) << c.what;
  }
}

// A file fuller than the format allows keeps the first samples, says so, and stays a valid file.
TEST(WavFile, StopsAtTheMostSamplesItHoldsAndSaysSo) {
  const std::string path = ::testing::TempDir() + "qolt_wav_limit_test.wav";
  struct Remove {
    std::string path;
    ~Remove() { std::remove(path.c_str()); }
  } remove{path};
  WavFile file(1000);
  std::string error;
  ASSERT_TRUE(file.open(path, &error)) << error;
  file.add({0, 10 * second, a_440});
  EXPECT_FALSE(file.close(second, &error));
  EXPECT_NE(error.find("too long for a WAV file: " + path), std::string::npos) << error;
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(bytes.size(), 44u + 2000u);
  EXPECT_EQ(read_u32(bytes, 4), bytes.size() - 8);
  EXPECT_EQ(read_u32(bytes, 40), 2000u);
}

// A file read while it is written (as after SIGKILL or a power cut) reads to within about a
// second of its end: the header's sizes are kept up to date as the sound goes in, never
// counting more than the file holds; at its close it is the file written in one go.
TEST(WavFile, WhileItIsWrittenTheHeaderCountsAllButTheLastSecond) {
  const testing::TempDir folder("wav-growing");
  const std::string path = (folder / "sound.wav").string();
  const std::vector<SoundEntry> entries = {{0, 30 * second, a_440}};
  WavFile file;
  std::string error;
  ASSERT_TRUE(file.open(path, &error)) << error;
  for (const SoundEntry& e : entries) file.add(e);
  for (Nanos t = 0; t <= 20 * second; t += second / 3) {
    file.reach(t);
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GE(bytes.size(), 44u);
    const std::uint32_t data = read_u32(bytes, 40);
    EXPECT_EQ(read_u32(bytes, 4), 36 + data) << t;
    EXPECT_LE(data, bytes.size() - 44) << t;
    EXPECT_GE(data + 2 * 44'100 + 2 * 32'768, bytes.size() - 44) << t << ": a second and a block at most left out";
    EXPECT_EQ(data % 2, 0u);
  }
  ASSERT_TRUE(file.close(25 * second, &error)) << error;
  const std::string again = (folder / "again.wav").string();
  ASSERT_TRUE(write_wav(again, entries, 25 * second, &error)) << error;
  std::ifstream a(path, std::ios::binary), b(again, std::ios::binary);
  EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(a), {}) == std::string(std::istreambuf_iterator<char>(b), {}));
}

// A disk that fills up: the file keeps the samples that went in, and its header counts just
// those (a half sample at the end goes), so that it reads whole up to where it stopped.
TEST(WavFile, OnAFullDiskTheHeaderCountsTheSamplesThatWentIn) {
  struct Case {
    const char* what;
    rlim_t room;  // bytes the file may take
    std::uint32_t data;
  };
  const Case cases[] = {
      {"stopped after a whole sample", 44 + 100'000, 100'000},
      {"stopped in the middle of a sample", 44 + 100'001, 100'000},
      {"stopped in the last block, past the last update", 44 + 2 * 44'100 * 3 + 777, 2 * 44'100 * 3 + 776},
  };
  for (const Case& c : cases) {
    const testing::TempDir folder("wav-full");
    const std::string path = (folder / "sound.wav").string();
    std::string error;
    {
      const testing::FileSizeLimit limit(c.room);
      WavFile file;
      ASSERT_TRUE(file.open(path, &error)) << error;
      file.add({0, 10 * second, a_440});
      EXPECT_FALSE(file.close(10 * second, &error)) << c.what;
    }
    EXPECT_EQ(error, "cannot write " + path + ": File too large") << c.what;
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(bytes.size(), 44u + c.data) << c.what;
    EXPECT_EQ(read_u32(bytes, 40), c.data) << c.what;
    EXPECT_EQ(read_u32(bytes, 4), 36 + c.data) << c.what;
    const auto samples = render_samples({{0, 10 * second, a_440}}, 10 * second, 44'100);
    for (std::size_t i = 0; i < c.data / 2; ++i)
      ASSERT_EQ(static_cast<std::int16_t>(read_u16(bytes, 44 + 2 * i)), samples[i]) << c.what << " " << i;
  }
}

// Where the file cannot be sought (a pipe), the header cannot be given its sizes at the end: it
// gives the largest ones from the start, and the samples follow.
TEST(WavFile, OnAPipeTheHeaderGivesTheLargestSizes) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  const std::string path = "/dev/fd/" + std::to_string(ends[1]);
  std::string error;
  {
    WavFile file;
    ASSERT_TRUE(file.open(path, &error)) << error;
    file.add({0, second / 100, a_440});
    EXPECT_TRUE(file.close(second / 100, &error)) << error;  // 441 samples: within the pipe's buffer
  }
  ::close(ends[1]);
  std::string bytes;
  char buf[4096];
  for (ssize_t n; (n = ::read(ends[0], buf, sizeof buf)) > 0;) bytes.append(buf, static_cast<std::size_t>(n));
  ::close(ends[0]);
  ASSERT_EQ(bytes.size(), 44u + 882u);
  EXPECT_EQ(read_u32(bytes, 40), static_cast<std::uint32_t>(2 * wav_max_samples));
  EXPECT_EQ(read_u32(bytes, 4), static_cast<std::uint32_t>(36 + 2 * wav_max_samples));
  const auto samples = render_samples({{0, second / 100, a_440}}, second / 100, 44'100);
  for (std::size_t i = 0; i < samples.size(); ++i)
    ASSERT_EQ(static_cast<std::int16_t>(read_u16(bytes, 44 + 2 * i)), samples[i]) << i;
}

}  // namespace
}  // namespace qolt
