// A short soak of the whole program: an hour of virtual play through the menu, the options
// screen, both games, lost lives, "Q" and the quit screen, run after run, with no error stop;
// the same seed plays the same hour again; and a run's generated input, written as a script,
// plays the same way in the real headless runner.
#include <gtest/gtest.h>

#include <string>

#include "soak/soak_driver.hpp"
#include "support/test_host.hpp"

namespace qolt::testing {
namespace {

TEST(Soak, AnHourOfPlayReachesEveryPartOfTheProgramWithoutAFault) {
  soak::SoakOptions o;
  o.seed = 7;
  o.hours = 1.0;
  o.checkpoint_hours = 0.25;
  const soak::SoakReport r = soak::run_soak(o);
  ASSERT_TRUE(r.ok) << r.failure;
  EXPECT_GE(r.virtual_hours, 1.0);
  EXPECT_GE(r.runs, 2u);

  const soak::Coverage& c = r.coverage;
  EXPECT_GT(c.games_a, 0u);
  EXPECT_GT(c.games_b, 0u);
  EXPECT_GT(c.options_visits, 0u);
  EXPECT_GT(c.pictures_asked, 0u);
  EXPECT_GT(c.tunes_heard, 0u);
  EXPECT_GT(c.lives_lost, 0u);
  EXPECT_GT(c.q_quits, 0u);
  EXPECT_GT(c.quit_screens, 0u);
  EXPECT_GT(c.midnights, 0u);  // the clock starts at 23:30

  // The first quarter of the hour played on its own gives the same trace, line for line.
  ASSERT_TRUE(r.checkpoint_taken);
  soak::SoakOptions quarter = o;
  quarter.hours = 0.25;
  quarter.checkpoint_hours = 0;
  const soak::SoakReport q = soak::run_soak(quarter);
  ASSERT_TRUE(q.ok) << q.failure;
  EXPECT_EQ(q.world_updates, r.checkpoint_world_updates);
  EXPECT_EQ(q.trace_hash, r.checkpoint_hash);
}

TEST(Soak, AGeneratedRunPlaysTheSameInTheHeadlessRunner) {
  soak::SoakOptions o;
  o.seed = 3;
  o.hours = 0.1;
  o.record_run = 0;
  const soak::SoakReport r = soak::run_soak(o);
  ASSERT_TRUE(r.ok) << r.failure;
  ASSERT_FALSE(r.recorded_script.empty());
  ASSERT_GT(r.recorded_world_updates, 100u);

  const HeadlessRun run =
      run_headless(r.recorded_script, "--start-time " + r.recorded_start_time + " --trace trace.jsonl", "soak");
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string trace = run.file("trace.jsonl");
  EXPECT_EQ(run.lines("trace.jsonl").size(), r.recorded_world_updates);
  EXPECT_EQ(fnv1a(fnv_offset, trace.data(), trace.size()), r.recorded_trace_hash);

  // Another seed plays differently: the hash sees the input.
  soak::SoakOptions other = o;
  other.seed = 4;
  other.record_run = -1;
  EXPECT_NE(soak::run_soak(other).trace_hash, r.trace_hash);
}

}  // namespace
}  // namespace qolt::testing
