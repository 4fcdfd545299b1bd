// The phase tune as a player hears it: the WAV of a headless run from the menu into game A,
// measured from its samples.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "support/test_host.hpp"

namespace qolt {
namespace {

struct Note {
  double start_s, length_s, frequency;
};

// The runs of non-zero samples (tones) of a 16-bit mono WAV, with the frequency of each from its
// sign changes.
std::vector<Note> notes_of(const std::string& wav) {
  std::vector<Note> notes;
  if (wav.size() < 44) return notes;
  std::uint32_t rate = 0;
  std::memcpy(&rate, wav.data() + 24, 4);
  const std::size_t count = (wav.size() - 44) / 2;
  std::vector<std::int16_t> s(count);
  std::memcpy(s.data(), wav.data() + 44, count * 2);
  for (std::size_t i = 0; i < count;) {
    if (s[i] == 0) {
      ++i;
      continue;
    }
    const std::size_t begin = i;
    int changes = 0;
    while (i < count && s[i] != 0) {
      if (i > begin && (s[i] > 0) != (s[i - 1] > 0)) ++changes;
      ++i;
    }
    const double length = static_cast<double>(i - begin) / rate;
    notes.push_back({static_cast<double>(begin) / rate, length, changes / 2.0 / length});
  }
  return notes;
}

TEST(PhaseTune, SoundsItsEighteenNotesAtTheirFrequenciesForAboutSixSeconds) {
  const auto run = testing::run_headless("0 joystick 75 75\n4.5 key space\n14 end\n", "--audio tune.wav", "tune");
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<Note> notes = notes_of(run.file("tune.wav"));
  // G D G D G D G B D C A C A C A G A D: the timer's own frequencies for 392, 294, 494, 587,
  // 523 and 440 Hz.
  const double expected[] = {392, 294, 392, 294, 392, 294, 392, 494, 587, 523, 440, 523, 440, 523, 440, 392, 440, 294};
  ASSERT_EQ(notes.size(), std::size(expected));
  const double tick = 2048.0 / 1193182.0;
  for (std::size_t i = 0; i < notes.size(); ++i) {
    EXPECT_NEAR(notes[i].frequency, expected[i], expected[i] * 0.01) << "note " << i;
  }
  // A quarter note sounds 262 ticks, a ninth 115, the dotted D 459.
  EXPECT_NEAR(notes[0].length_s, 262 * tick, 0.001);
  EXPECT_NEAR(notes[1].length_s, 115 * tick, 0.001);
  EXPECT_NEAR(notes[8].length_s, 459 * tick, 0.001);
  // From the first note to the end of the last one's gap: 3590 ticks, about 6.16 s.
  const double span = notes.back().start_s + notes.back().length_s + 37 * tick - notes.front().start_s;
  EXPECT_NEAR(span, 3590 * tick, 0.002);
  EXPECT_NEAR(span, 6.16, 0.01);
}

}  // namespace
}  // namespace qolt
