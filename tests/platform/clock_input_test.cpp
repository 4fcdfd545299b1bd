// The tick clock, the waits, the button latches, the key buffer and the joystick readings.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "platform/errors.hpp"
#include "platform/pc.hpp"
#include "support/test_host.hpp"

namespace qolt {
namespace {

// Checks machine time and the input devices read through it, using simulated time that tests move
// forward themselves. The clock tests build a MachineTime directly and compare its readings and
// tick arithmetic with fixed values, exact wide arithmetic or a fresh clock. The PcTest tests
// share a quiet host and a Pc, set joystick or key state, advance time over a chosen number of
// ticks and then read back. Their order matters: button latches change at ticks and are cleared by
// reads, so a read in the wrong place changes what the next one returns.
constexpr Nanos s = MachineTime::second;
// Gives nanoseconds since midnight, with cs in hundredths: hms(23, 59, 59, 99) is 86399 s plus
// 990,000,000 ns.
constexpr Nanos hms(int h, int m, int sec, int cs = 0) {
  return ((Nanos{h} * 60 + m) * 60 + sec) * s + Nanos{cs} * 10'000'000;
}

TEST(Clock, ReadingsMoveInTicksOf5Or6HundredthsAndRoundToSinglePrecision) {
  struct Case {
    Nanos start;        // the time of day the machine starts at
    float at_start;     // the reading before the first tick: the time it was set to
    float after_tick;   // the reading from the first tick on
  };
  const Case cases[] = {
      {0, 0.0f, 0.05f},
      {hms(0, 0, 1), 1.0f, 1.04f},
      {hms(12, 0, 0), 43200.0f, 43200.03125f},
      {hms(9, 6, 9), 32769.0f, 32769.0390625f},        // 1/256 steps above 09:06:08
      {hms(18, 12, 17), 65537.0f, 65537.0390625f},     // 1/128 steps above 18:12:16
      {hms(23, 59, 59, 99), 86399.9921875f, 0.0f},     // 86399.99 in single precision; then midnight
  };
  for (const Case& c : cases) {
    MachineTime t(c.start, 1.0);
    EXPECT_EQ(t.clock_reading(0), c.at_start) << c.start;
    EXPECT_EQ(t.clock_reading(t.next_tick_after(0)), c.after_tick) << c.start;
  }
  // Tick readings are cut down to whole hundredths, not rounded: tick 3 starts at 0.1648 s and
  // reads 0.16, tick 18 at 0.9887 s and reads 0.98.
  EXPECT_EQ(MachineTime::reading_of_tick(1), 0.05f);
  EXPECT_EQ(MachineTime::reading_of_tick(2), 0.10f);
  EXPECT_EQ(MachineTime::reading_of_tick(3), 0.16f);
  EXPECT_EQ(MachineTime::reading_of_tick(18), 0.98f);
}

TEST(Clock, TwoReadingsWithinATickAreEqualAndMidnightStartsAgainFromZero) {
  MachineTime t(hms(23, 59, 59, 80), 1.0);
  EXPECT_EQ(t.clock_reading(0), t.clock_reading(1'000'000));
  Nanos at = 0;
  float last = t.clock_reading(0);
  // From 23:59:59.80 the ticks fall at about .853, .908 and .963, so the fourth step lands on
  // midnight; the limit of ten only keeps a failing clock from looping forever.
  for (int ticks = 0; ticks < 10; ++ticks) {
    const Nanos next = t.next_tick_after(at);
    EXPECT_GT(t.tick_count(next), t.tick_count(at)) << "the tick count never goes back";
    const float reading = t.clock_reading(next);
    if (reading < last) {
      EXPECT_EQ(t.time_of_day(next), 0) << "the reading falls back exactly at midnight";
      EXPECT_EQ(reading, 0.0f);
      EXPECT_EQ(last, 86399.96f) << "the day's last tick";
      return;
    }
    EXPECT_GT(reading, last);
    last = reading;
    at = next;
  }
  ADD_FAILURE() << "midnight never came";
}

// The clock's arithmetic in 64 bits gives what exact 128-bit arithmetic gives, for every tick of
// the day and for times of day all through it.
TEST(Clock, TickArithmeticIsExactForEveryTickOfTheDay) {
  // The product below reaches about 1.03e20 near the end of the day, beyond a signed 64-bit
  // integer, so the reference values need the wider type.
  __extension__ using Wide = __int128;
  constexpr std::int64_t pit = 1'193'182;
  for (std::int64_t tick = 0; tick <= MachineTime::ticks_per_day; ++tick) {
    const Wide num = Wide{tick} * 65'536 * s;
    // Rounded up, so a tick starts at the first whole nanosecond not before its exact time: tick 1
    // is due at 54,925,401.15 ns and starts at 54,925,402. The nanosecond before must still belong
    // to the previous tick.
    const auto start = static_cast<Nanos>((num + pit - 1) / pit);
    ASSERT_EQ(MachineTime::tick_start(tick), start) << tick;
    ASSERT_EQ(MachineTime::reading_of_tick(tick),
              static_cast<float>(static_cast<std::int64_t>(Wide{tick} * 65'536 * 100 / pit)) / 100.0f)
        << tick;
    if (start < MachineTime::day) {
      ASSERT_EQ(MachineTime::tick_of_day(start), tick) << tick;
      if (start > 0) {
        ASSERT_EQ(MachineTime::tick_of_day(start - 1), tick - 1) << tick;
      }
    }
  }
  // A step 63 ns short of a second makes the samples drift against the second instead of hitting
  // the same fraction each time.
  for (Nanos tod = 0; tod < MachineTime::day; tod += 999'999'937) {
    ASSERT_EQ(MachineTime::tick_of_day(tod), static_cast<std::int64_t>(Wide{tod} * pit / (Wide{65'536} * s))) << tod;
  }
}

// A reading is kept until the next tick: asked again and again, forwards, backwards and across
// midnight, the clock gives what a clock asked only once gives.
TEST(Clock, ReadingsAskedInAnyOrderAreThoseOfAFreshClock) {
  const Nanos start = hms(23, 59, 58, 50);
  MachineTime asked_often(start, 1.0);
  std::mt19937_64 random(3);
  std::vector<Nanos> times = {0, 1, 2};
  // Puts the nanosecond before, at and after each tick in the list, where a kept reading would go
  // stale. Midnight comes 1.5 s in, so the 6 s span covers both days.
  for (Nanos t = 0; t < 6 * s; t = asked_often.next_tick_after(t)) times.insert(times.end(), {t - 1, t, t + 1});
  for (int i = 0; i < 2000; ++i) times.push_back(static_cast<Nanos>(random() % static_cast<std::uint64_t>(6 * s)));
  // The first three times stay in front, so the clock is first asked in order from 0; the fixed
  // seed makes the rest repeatable.
  std::shuffle(times.begin() + 3, times.end(), random);
  for (Nanos t : times) {
    if (t < 0) continue;
    const MachineTime fresh(start, 1.0);
    ASSERT_EQ(asked_often.clock_reading(t), fresh.clock_reading(t)) << t;
  }
}

class PcTest : public ::testing::Test {
 protected:
  // host is declared before pc, so it is constructed before pc receives it and destroyed after pc.
  explicit PcTest(Nanos start = hms(12, 0, 0)) : pc(host, PcConfig{start, 1.0}) {}
  testing::QuietHost host;
  Pc pc;
  // Nanoseconds since the machine started, not the time of day.
  Nanos now() const { return pc.time().now(); }
};

TEST_F(PcTest, AShortWaitStartedJustAfterATickEndsAtTheNextTick) {
  // Until the first tick the clock shows the time it was set to, so the test moves to a tick
  // boundary to measure one whole tick.
  pc.time().advance_to(pc.time().next_tick_after(now()));
  const Nanos tick = now();
  const float mark = pc.clock();
  const float end = pc.wait_past(mark, 0.01f);
  EXPECT_GT(end - mark, 0.01f);
  EXPECT_EQ(pc.time().tick_count(now()), pc.time().tick_count(tick) + 1);
  EXPECT_NEAR(static_cast<double>(now() - tick) / 1e6, 54.9, 0.2);
}

TEST_F(PcTest, WaitsOfTheOpeningAnimationEndAfterOneOrTwoTicksAndTwoSecondsAfter37) {
  pc.time().advance_to(pc.time().next_tick_after(now()));
  const auto ticks_waited = [&](float threshold) {
    const auto start = pc.time().tick_count(now());
    pc.wait_past(pc.clock(), threshold);
    return pc.time().tick_count(now()) - start;
  };
  for (int i = 0; i < 20; ++i) {
    // One tick moves the reading by 5 or 6 hundredths, so it may or may not exceed 0.05; a second
    // tick always does.
    const auto n = ticks_waited(0.05f);
    EXPECT_TRUE(n == 1 || n == 2) << n;
  }
  // 36 ticks last 1.977 s and 37 last 2.032 s, so 37 is the first count past the threshold.
  EXPECT_EQ(ticks_waited(2.0f), 37);
}

class MidnightPcTest : public PcTest {
 protected:
  MidnightPcTest() : PcTest(hms(23, 59, 59, 90)) {}
};

// The mark is about 86399.9 and the target 86400.9, which no reading reaches, so the wait has to
// end when the reading falls below the mark. Midnight is 100 ms after the start.
TEST_F(MidnightPcTest, AWaitThatPassesMidnightEnds) {
  const float mark = pc.clock();
  const float end = pc.wait_past(mark, 1.0f);
  EXPECT_LT(end, mark);
  EXPECT_LT(now(), 200'000'000) << "ended at midnight, not a day later";
}

TEST_F(PcTest, HeldButtonIsLatchedAtTicksAndTheReadClearsIt) {
  // Setting the axes is what attaches the joystick.
  pc.joystick().set_axes(75, 75);
  EXPECT_EQ(pc.button(4), 0) << "the first read starts the sampling";
  pc.joystick().set_button(1, true, now());
  EXPECT_EQ(pc.button(4), 0) << "no tick has seen it down yet";
  pc.time().advance_to(pc.time().next_tick_after(now()));
  EXPECT_EQ(pc.button(5), -1) << "odd numbers read the button live";
  EXPECT_EQ(pc.button(4), -1);
  EXPECT_EQ(pc.button(4), 0) << "cleared by the read, no new tick since";
  pc.time().advance_to(pc.time().next_tick_after(now()));
  EXPECT_EQ(pc.button(4), -1) << "held: latched again at the next tick";
  EXPECT_EQ(pc.button(0), 0) << "button A was never down";
}

TEST_F(PcTest, APressOverATickIsCountedByExactlyOneRead) {
  pc.joystick().set_axes(75, 75);
  pc.button(0);
  pc.joystick().set_button(0, true, now());
  // The extra 1000 ns puts the release just after the tick that latches the press.
  pc.time().advance_to(pc.time().next_tick_after(now()) + 1000);
  pc.joystick().set_button(0, false, now());
  // At least three more ticks pass with the button up, and none of them may drop the latch before
  // it is read.
  pc.time().advance_to(now() + 200'000'000);
  EXPECT_EQ(pc.button(0), -1);
  EXPECT_EQ(pc.button(0), 0);
}

TEST_F(PcTest, APressBetweenTicksIsMissed) {
  pc.joystick().set_axes(75, 75);
  pc.button(0);
  pc.time().advance_to(pc.time().next_tick_after(now()) + 1000);
  pc.joystick().set_button(0, true, now());
  // Pressed 1 microsecond after a tick and released 10 ms later, the button is up again long
  // before the next tick, about 55 ms after the last.
  pc.time().advance_to(now() + 10'000'000);
  pc.joystick().set_button(0, false, now());
  pc.time().advance_to(now() + 200'000'000);
  EXPECT_EQ(pc.button(0), 0);
}

TEST_F(PcTest, WithoutJoystickReadingsStayZeroAndNoButtonIsEverDown) {
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(pc.stick(0), 0);
    EXPECT_EQ(pc.stick(1), 0);
    EXPECT_EQ(pc.button(0), 0);
    EXPECT_EQ(pc.button(4), 0);
    // 100 ms is longer than a tick, so each round samples the buttons anew.
    pc.time().advance_to(now() + 100'000'000);
  }
}

TEST_F(PcTest, StickAndButtonNumbersOutOfRangeAreRefused) {
  EXPECT_THROW(pc.stick(4), IllegalFunctionCall);
  EXPECT_THROW(pc.stick(-1), IllegalFunctionCall);
  EXPECT_THROW(pc.button(8), IllegalFunctionCall);
  // The highest valid numbers are accepted even with no joystick attached.
  EXPECT_NO_THROW(pc.stick(3));
  EXPECT_NO_THROW(pc.button(7));
}

TEST_F(PcTest, StickReadsTheAttachedAxesAndADetachedStickKeepsItsLastReading) {
  pc.joystick().set_axes(60, 140);
  EXPECT_EQ(pc.stick(0), 60);
  EXPECT_EQ(pc.stick(1), 140);
  EXPECT_EQ(pc.stick(2), 0) << "joystick B is never attached";
  pc.joystick().detach();
  EXPECT_EQ(pc.stick(0), 60);
}

TEST_F(PcTest, KeyBufferNeverWaitsKeepsOrderAndDropsKeysWhenFull) {
  const Nanos before = now();
  EXPECT_EQ(pc.read_key(), "");
  EXPECT_LT(now() - before, 1'000'000) << "an empty read returns at once";
  pc.keyboard().push("6");
  pc.keyboard().push("6");
  // The explicit length keeps the leading zero byte; without it the string would end there and be
  // empty.
  pc.keyboard().push(std::string("\0K", 2));
  EXPECT_EQ(pc.read_key(), "6");
  EXPECT_EQ(pc.read_key(), "6");
  const std::string arrow = pc.read_key();
  ASSERT_EQ(arrow.size(), 2u);
  EXPECT_EQ(arrow[0], '\0');
  // The three keys pushed above have all been read, so filling starts from an empty buffer.
  for (int i = 0; i < 40; ++i) pc.keyboard().push(std::string(1, static_cast<char>('a' + i % 26)));
  EXPECT_EQ(pc.keyboard().size(), KeyBuffer::capacity);
  EXPECT_EQ(pc.read_key(), "a");
}

}  // namespace
}  // namespace qolt
