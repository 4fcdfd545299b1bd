// Keeping machine time in step with real time, and the rhythm of pictures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/pacing.hpp"

namespace qolt {
namespace {

constexpr Nanos ms = 1'000'000;

TEST(Pacing, SleepsWhenAFrameAheadAndForgivesStalls) {
  Pacer p;
  EXPECT_EQ(p.step(5 * ms, 1000 * ms), 0);  // the first sync sets the base pair
  EXPECT_EQ(p.offset(), 5 * ms - 1000 * ms);
  EXPECT_EQ(p.step(15 * ms, 1000 * ms), 0);        // 10 ms ahead: go on
  EXPECT_EQ(p.step(30 * ms, 1000 * ms), 25 * ms);  // 25 ms ahead: sleep that long
  EXPECT_EQ(p.step(30 * ms, 1200 * ms), 0);        // 170 ms behind: catch up by running
  EXPECT_EQ(p.stalls(), 0);
  EXPECT_EQ(p.step(40 * ms, 1500 * ms), 0);        // 460 ms behind: a stall, forgiven
  EXPECT_EQ(p.stalls(), 1);
  EXPECT_EQ(p.lead(40 * ms, 1500 * ms), 0);
  EXPECT_EQ(p.step(60 * ms, 1500 * ms), 20 * ms);  // and in step from there
}

TEST(Pacing, FramesAtMostOncePerRefreshWithoutCatchUpBursts) {
  FrameClock f(16 * ms);
  EXPECT_TRUE(f.due(0));
  f.shown(0);
  EXPECT_FALSE(f.due(10 * ms));
  EXPECT_EQ(f.until_due(10 * ms), 6 * ms);
  EXPECT_TRUE(f.due(17 * ms));
  f.shown(17 * ms);  // a little late: the rhythm holds
  EXPECT_EQ(f.until_due(17 * ms), 15 * ms);
  f.shown(500 * ms);  // after a long pause: a fresh rhythm, not a burst
  EXPECT_FALSE(f.due(510 * ms));
}

}  // namespace
}  // namespace qolt
