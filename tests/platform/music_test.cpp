#include "platform/music.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <string>
#include <vector>

#include "platform/errors.hpp"

namespace qolt {
namespace {

constexpr const char* tune_1 =
    "MFL20O1GP23O2DP23O1FP23O2DP23O1GP23O2DO1P23FP23EP23DP23"
    "MLGP23O0BP23O1GP23DP23GO0P23BP23O1D25P23";
constexpr const char* tune_2 = "MFL4O2GD9GD9G9D9G9B9O3D..CO2A9O3CO2A9O3C9O2A9G9A9D";

// A foreground play returns at the last tick boundary before the end: one play-clock tick of
// 2048/1193182 s (1716418.3 ns) before it, to the nanosecond grid.
void expect_one_tick_before(Nanos now, Nanos end) {
  EXPECT_GE(end - now, 1'716'418);
  EXPECT_LE(end - now, 1'716'419);
}

// Records what the speaker was given and the machine time at which it was given.
class RecordingHost : public Host {
 public:
  explicit RecordingHost(const MachineTime& time) : time_(time) {}
  Nanos sync(Pc&, Nanos) override { return INT64_MAX; }
  void sound(const SoundEntry& entry) override {
    sounds.push_back(entry);
    handed_at.push_back(time_.now());
  }
  std::vector<SoundEntry> sounds;
  std::vector<Nanos> handed_at;

 private:
  const MachineTime& time_;
};

class Speaker : public ::testing::Test {
 protected:
  MachineTime time{0, 1.0};
  RecordingHost host{time};
  MusicPlayer music;

  Nanos play(const std::string& tune) {
    const Nanos before = time.now();
    music.play(tune, time, host);
    return time.now() - before;
  }
  Nanos command_cost() const { return time.costs().music_command; }
};

// A tone of nominal frequency `hz` as the timer sounds it: its clock over the divisor
// 1193180 div hz.
QueueEntry tone(int hz, int ticks) { return {1'193'182.0 / (1'193'180 / hz), ticks}; }
QueueEntry rest(int ticks) { return {0.0, ticks}; }

int total_ticks(const std::vector<QueueEntry>& entries) {
  return std::accumulate(entries.begin(), entries.end(), 0,
                         [](int sum, const QueueEntry& e) { return sum + e.ticks; });
}

void expect_back_to_back(const std::vector<SoundEntry>& sounds, std::size_t from) {
  for (std::size_t i = from + 1; i < sounds.size(); ++i) {
    EXPECT_EQ(sounds[i].start, sounds[i - 1].start + sounds[i - 1].duration) << "entry " << i;
  }
}

struct FormCase {
  const char* tune;
  std::vector<QueueEntry> entries;
};

// Each string played on a fresh state: tempo 120, length 4, octave 4, normal articulation.
// A 1/4 note is 200 units: a 175-unit tone (262 ticks) and a 25-unit gap (37 ticks).
TEST_F(Speaker, EachFormQueuesItsEntries) {
  const std::vector<FormCase> cases = {
      {"O2A", {tone(440, 262), rest(37)}},
      {"O0B", {tone(123, 262), rest(37)}},
      {"O0C", {tone(65, 262), rest(37)}},
      {"O6B", {tone(7902, 262), rest(37)}},
      {"A", {tone(1760, 262), rest(37)}},
      // An exact half rounds up: D sharp 4978 / 4 = 1244.5 and E 5274 / 4 = 1318.5.
      {"D#E", {tone(1245, 262), rest(37), tone(1319, 262), rest(37)}},
      // Sharps and flats: C# = C+ = D-, A- is G sharp, B- is A sharp.
      {"C#C+D-", {tone(1109, 262), rest(37), tone(1109, 262), rest(37), tone(1109, 262), rest(37)}},
      {"A-B-", {tone(1661, 262), rest(37), tone(1865, 262), rest(37)}},
      // Two dots: d = 200 + 100 + 50 = 350 units, a 306-unit tone and a 43-unit gap.
      {"D..", {tone(1175, 459), rest(64)}},
      {"O3D..", {tone(587, 459), rest(64)}},
      // A length suffix applies to that note only; 0 means the current length.
      {"L4O2GD9G", {tone(392, 262), rest(37), tone(294, 115), rest(16), tone(392, 262), rest(37)}},
      {"L8C4C0", {tone(1047, 262), rest(37), tone(1047, 130), rest(18)}},
      // Rests: P0 queues nothing, even with dots; dots lengthen a rest.
      {"P0", {}},
      {"P0..", {}},
      {"P4", {rest(300)}},
      {"P4..", {rest(525)}},
      {"P64", {rest(18)}},
      // Note numbers: N0 rests for the current length; N34 is A of octave 2; octave is unchanged.
      {"N0", {rest(300)}},
      {"N34A", {tone(440, 262), rest(37), tone(1760, 262), rest(37)}},
      {"N1N84", {tone(65, 262), rest(37), tone(7902, 262), rest(37)}},
      // Articulation.
      {"MLC", {tone(1047, 300)}},
      {"MSC", {tone(1047, 225), rest(75)}},
      {"MSMNC", {tone(1047, 262), rest(37)}},
      // The shortest note: 96000 div (255 * 64) = 5 units; its gap rounds to nothing.
      {"T255L64C", {tone(1047, 6)}},
      {"MST255L64C", {tone(1047, 4), rest(1)}},
      // The longest: 3000 units.
      {"T32L1C", {tone(1047, 3937), rest(562)}},
      // The tempo keeps the low 8 bits of its number: 288 is 32.
      {"T288C", {tone(1047, 984), rest(139)}},
      // Octave steps stop at 0 and 6.
      {"O0<C", {tone(65, 262), rest(37)}},
      {"O6>B", {tone(7902, 262), rest(37)}},
      {"O1>C<<C", {tone(262, 262), rest(37), tone(65, 262), rest(37)}},
      // Blanks and tabs anywhere, also between digits; lower case counts as upper case.
      {" o 2\ta ", {tone(440, 262), rest(37)}},
      {"l1 6c", {tone(1047, 64), rest(9)}},
      {"mlo2a", {tone(440, 300)}},
      // A ";" right after a number belongs to it; five digits are allowed at the end.
      {"C4;D", {tone(1047, 262), rest(37), tone(1175, 262), rest(37)}},
      {"O2A T00200", {tone(440, 262), rest(37)}},
      {"", {}},
      {"MBMF", {}},
  };
  for (const FormCase& c : cases) {
    MusicPlayer fresh;
    fresh.play(c.tune, time, host);
    EXPECT_EQ(fresh.last_entries(), c.entries) << '"' << c.tune << '"';
  }
}

TEST_F(Speaker, TimerDivisorSetsTheSoundedFrequency) {
  play("O2A");
  ASSERT_FALSE(music.last_entries().empty());
  EXPECT_DOUBLE_EQ(music.last_entries()[0].frequency, 1'193'182.0 / 2711);
  play("O0B");
  EXPECT_DOUBLE_EQ(music.last_entries()[0].frequency, 1'193'182.0 / 9700);
}

TEST_F(Speaker, InvalidFormsAreRefused) {
  const std::vector<const char*> cases = {
      "X", "H", "1", ".", "#", ",", "C.#", "C4#",     // not a command
      "M", "MX", "MC", "M1",                        // M needs N, L, S, F or B
      "O7", "O", "OC", "O.", "O65543",              // octave
      "L0", "L65", "L", "LC", "C65", "C99",         // lengths
      "N85", "N", "NC", "N1.",                      // note numbers (no dots after N)
      "P65", "P", "PC",                             // rests
      "T31", "T287", "T", "TC", "T0",               // tempo: low 8 bits below 32
      "C-", "F-", "B#", "B+", "E#", "E+",           // accidentals that name no key
      "T00200C", "T00200 C", "T002000", "O00002A",  // a fifth digit followed by more
  };
  for (const char* tune : cases) {
    MusicPlayer fresh;
    EXPECT_THROW(fresh.play(tune, time, host), IllegalFunctionCall) << '"' << tune << '"';
  }
}

TEST_F(Speaker, EntriesBeforeARefusedCommandStillSound) {
  const Nanos before = time.now();
  EXPECT_THROW(music.play("L4O2AO3CO9D", time, host), IllegalFunctionCall);
  const std::vector<QueueEntry> expected = {tone(440, 262), rest(37), tone(523, 262), rest(37)};
  EXPECT_EQ(music.last_entries(), expected);
  ASSERT_EQ(host.sounds.size(), 4u);
  // Playback starts at the refused command (six commands read), back to back from there.
  EXPECT_EQ(host.sounds[0].start, before + 6 * command_cost());
  expect_back_to_back(host.sounds, 0);
  // The settings before the bad command were made.
  EXPECT_EQ(music.state().octave, 3);
}

// try_play is play without the exception: the same entries, sounds, machine time and state,
// and false where play throws.
TEST(TryPlay, RefusesWhereAndAsPlayDoesWithoutThrowing) {
  const char* const tunes[] = {"L4O2AO3CO9D", "MBT255L64CDEFGAB>C<P64..N85", "MSC4#D-E.F..G...O7",
                               "T00200C", "C65", "MLN0N1N84", tune_1, tune_2, "MFCDE X", ""};
  for (const char* tune : tunes) {
    MachineTime time_a{0, 1.0}, time_b{0, 1.0};
    RecordingHost host_a{time_a}, host_b{time_b};
    MusicPlayer a, b;
    bool threw = false;
    try {
      a.play(tune, time_a, host_a);
    } catch (const IllegalFunctionCall&) {
      threw = true;
    }
    EXPECT_EQ(b.try_play(tune, time_b, host_b), !threw) << tune;
    EXPECT_EQ(a.last_entries(), b.last_entries()) << tune;
    EXPECT_EQ(time_a.now(), time_b.now()) << tune;
    ASSERT_EQ(host_a.sounds.size(), host_b.sounds.size()) << tune;
    for (std::size_t i = 0; i < host_a.sounds.size(); ++i) {
      EXPECT_EQ(host_a.sounds[i].start, host_b.sounds[i].start) << tune;
      EXPECT_EQ(host_a.sounds[i].duration, host_b.sounds[i].duration) << tune;
      EXPECT_EQ(host_a.sounds[i].frequency, host_b.sounds[i].frequency) << tune;
    }
    EXPECT_EQ(a.state().octave, b.state().octave) << tune;
    EXPECT_EQ(a.state().tempo, b.state().tempo) << tune;
    EXPECT_EQ(a.state().length, b.state().length) << tune;
    EXPECT_EQ(a.state().foreground, b.state().foreground) << tune;
    EXPECT_EQ(a.state().articulation, b.state().articulation) << tune;
  }
}

TEST_F(Speaker, StateStartsAtDefaultsAndCarriesOver) {
  EXPECT_EQ(music.state().tempo, 120);
  EXPECT_EQ(music.state().length, 4);
  EXPECT_EQ(music.state().octave, 4);
  EXPECT_EQ(music.state().articulation, Articulation::normal);
  EXPECT_TRUE(music.state().foreground);

  play("T200L8O2MS");
  play("C");
  // 96000 div (200 * 8) = 60 units: staccato 45 + 15 units.
  const std::vector<QueueEntry> expected = {tone(262, 67), rest(22)};
  EXPECT_EQ(music.last_entries(), expected);
}

TEST_F(Speaker, Tune2OnAFreshStateLastsAbout6_16Seconds) {
  const Nanos took = play(tune_2);
  const auto& entries = music.last_entries();
  EXPECT_EQ(entries.size(), 36u);
  EXPECT_EQ(total_ticks(entries), 3590);
  ASSERT_EQ(host.sounds.size(), 36u);
  expect_back_to_back(host.sounds, 0);
  // No drift: the whole tune is exactly 3590 ticks long.
  const Nanos start = host.sounds.front().start;
  const Nanos end = host.sounds.back().start + host.sounds.back().duration;
  EXPECT_EQ(end - start, 6'161'943'441);
  // Playback began once the whole string was queued; play returned one tick before the end.
  EXPECT_EQ(start, host.handed_at.front());
  expect_one_tick_before(time.now(), end);
  EXPECT_NEAR(static_cast<double>(took) / 1e9, 6.16, 0.005);
  // Sample entries: G, D of 1/9, the dotted D and its gap.
  EXPECT_EQ(entries[0], tone(392, 262));
  EXPECT_EQ(entries[2], tone(294, 115));
  EXPECT_EQ(entries[3], rest(16));
  EXPECT_EQ(entries[16], tone(587, 459));
  EXPECT_EQ(entries[17], rest(64));
}

TEST_F(Speaker, Tune1FillsTheQueueAndWaitsForRoom) {
  const Nanos before = time.now();
  play(tune_1);
  const auto& entries = music.last_entries();
  EXPECT_EQ(entries.size(), 41u);
  EXPECT_EQ(total_ticks(entries), 1755);
  ASSERT_EQ(host.sounds.size(), 41u);
  expect_back_to_back(host.sounds, 0);
  // The 39th entry (the rest of the 43rd command) found 38 in the queue: playback started
  // then, not when the 38th went in, all 38 at one instant ...
  EXPECT_EQ(host.sounds[0].start, before + 43 * command_cost());
  for (std::size_t i = 0; i < 38; ++i) EXPECT_EQ(host.handed_at[i], host.sounds[0].start) << i;
  // ... and the 39th, 40th and 41st each waited until one more entry had finished.
  for (std::size_t i = 38; i < 41; ++i) {
    EXPECT_EQ(host.handed_at[i], host.sounds[i - 38].start + host.sounds[i - 38].duration) << i;
  }
  const Nanos end = host.sounds.back().start + host.sounds.back().duration;
  EXPECT_EQ(end - host.sounds.front().start, 3'012'314'969);
  expect_one_tick_before(time.now(), end);
  // Legato from "ML" on: G 196 for 60 ticks, then its 51-tick rest; the last D is 1/25.
  EXPECT_EQ(entries[27], tone(196, 60));
  EXPECT_EQ(entries[28], rest(51));
  EXPECT_EQ(entries[39], tone(147, 48));
  EXPECT_EQ(music.state().length, 20);
  EXPECT_EQ(music.state().octave, 1);
  EXPECT_EQ(music.state().articulation, Articulation::legato);
  EXPECT_TRUE(music.state().foreground);
}

TEST_F(Speaker, Tune2AfterTune1SoundsLegato) {
  play(tune_1);
  const Nanos tune_1_end = host.sounds.back().start + host.sounds.back().duration;
  host.sounds.clear();
  const Nanos took = play(tune_2);
  const auto& entries = music.last_entries();
  EXPECT_EQ(entries.size(), 18u);
  EXPECT_EQ(total_ticks(entries), 3609);
  for (const QueueEntry& e : entries) EXPECT_NE(e.frequency, 0.0);
  EXPECT_EQ(entries[0], tone(392, 300));
  EXPECT_EQ(entries[1], tone(294, 132));
  EXPECT_EQ(entries[8], tone(587, 525));
  // It follows tune_1's last entry, which was still sounding, without a gap.
  ASSERT_EQ(host.sounds.size(), 18u);
  EXPECT_EQ(host.sounds.front().start, tune_1_end);
  expect_back_to_back(host.sounds, 0);
  const Nanos end = host.sounds.back().start + host.sounds.back().duration;
  EXPECT_NEAR(static_cast<double>(end - tune_1_end), 6'194'555'398.0, 1.0);
  EXPECT_NEAR(static_cast<double>(took) / 1e9, 6.19, 0.005);
}

TEST_F(Speaker, BackgroundTuneReturnsAtOnceAndPlaysOn) {
  const Nanos took = play("MBL4CDE");
  EXPECT_EQ(took, 5 * command_cost());
  ASSERT_EQ(host.sounds.size(), 6u);
  EXPECT_EQ(host.sounds[0].start, time.now());
  const Nanos background_end = host.sounds.back().start + host.sounds.back().duration;
  EXPECT_EQ(music.sounding_until(), background_end);

  // A foreground tune played meanwhile follows the background one and waits for its own end.
  play("MFC");
  ASSERT_EQ(host.sounds.size(), 8u);
  EXPECT_EQ(host.sounds[6].start, background_end);
  expect_one_tick_before(time.now(), music.sounding_until());

  // A foreground play that queues nothing still waits for what is sounding.
  play("MBC");
  play("MF");
  expect_one_tick_before(time.now(), music.sounding_until());

  // Once the speaker has fallen silent, the next tune starts when it is queued.
  time.advance_to(music.sounding_until() + 1'000'000'000);
  const Nanos silent_since = music.sounding_until();
  play("MBC");
  const SoundEntry& fresh_tone = host.sounds[host.sounds.size() - 2];
  EXPECT_EQ(fresh_tone.start, time.now());
  EXPECT_GT(fresh_tone.start, silent_since);
}

TEST_F(Speaker, BackgroundEntriesHoldQueueSlotsUntilTheyEnd) {
  // 19 notes of 1/64 with their gaps fill the queue's 38 slots.
  play("MBL64" + std::string(19, 'C'));
  ASSERT_EQ(host.sounds.size(), 38u);
  play("C");
  ASSERT_EQ(host.sounds.size(), 40u);
  // The new tone had to wait until the first background entry had ended.
  EXPECT_EQ(host.handed_at[38], host.sounds[0].start + host.sounds[0].duration);
  expect_back_to_back(host.sounds, 0);
}

}  // namespace
}  // namespace qolt
