// Keeping machine time in step with real time, and the rhythm of pictures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/pacing.hpp"

namespace qolt {
namespace {

constexpr Nanos ms = 1'000'000;

// What the host reads of the pacer: the base pair (offset), the lead it holds back on, the
// stalls forgiven, and the rebase after a pause.
TEST(Pacing, MapsMachineTimeOntoRealTimeAndForgivesStalls) {
  Pacer p;
  EXPECT_FALSE(p.started());
  p.step(5 * ms, 1000 * ms);  // the first sync sets the base pair
  EXPECT_TRUE(p.started());
  EXPECT_EQ(p.offset(), 5 * ms - 1000 * ms);
  EXPECT_EQ(p.lead(5 * ms, 1000 * ms), 0);
  // Ahead: the base pair stays, and the lead is what the host sleeps off.
  p.step(30 * ms, 1000 * ms);
  EXPECT_EQ(p.lead(30 * ms, 1000 * ms), 25 * ms);
  EXPECT_GT(p.lead(30 * ms, 1000 * ms), Pacer::lead_limit);
  // Behind by as much as the debt limit: caught up by running, the base pair stays.
  const Nanos late = 1025 * ms + Pacer::debt_limit;
  p.step(30 * ms, late);
  EXPECT_EQ(p.stalls(), 0);
  EXPECT_EQ(p.offset(), 5 * ms - 1000 * ms);
  EXPECT_EQ(p.lead(30 * ms, late), -Pacer::debt_limit);
  // A nanosecond more is a stall: the debt is forgiven, machine time is due from there.
  p.step(30 * ms, late + 1);
  EXPECT_EQ(p.stalls(), 1);
  EXPECT_EQ(p.lead(30 * ms, late + 1), 0);
  EXPECT_EQ(p.lead(50 * ms, late + 1), 20 * ms);
  p.step(50 * ms, late + 1);  // ahead again: no stall
  EXPECT_EQ(p.stalls(), 1);
  // After a pause, machine time stands where it stood and is due now: no stall is counted.
  p.rebase(50 * ms, 9000 * ms);
  EXPECT_EQ(p.lead(50 * ms, 9000 * ms), 0);
  p.step(50 * ms, 9000 * ms);
  EXPECT_EQ(p.stalls(), 1);
  Pacer fresh;
  fresh.rebase(7 * ms, 3 * ms);  // a rebase before any step starts it too
  EXPECT_TRUE(fresh.started());
  EXPECT_EQ(fresh.offset(), 4 * ms);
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
