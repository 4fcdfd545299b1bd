// Keyframes and the timeline: the whole program copied at resume points and taken up again from
// them, in a long generated session and in a won phase; the ring within its memory; the input a
// moment holds.
#include <gtest/gtest.h>

#include "session/timeline.hpp"
#include "soak/soak_driver.hpp"
#include "support/restoring_run.hpp"
#include "support/test_host.hpp"

namespace qolt::testing {
namespace {

constexpr Nanos second = MachineTime::second;

std::vector<ScriptEvent> parse(const std::string& script) {
  std::vector<ScriptEvent> events;
  ScriptError error;
  EXPECT_TRUE(parse_script(script, events, error)) << error.message();
  return events;
}

// A generated session (the soak's player: menu, options, both games, lives lost, the quit
// screen), run straight and run again going back at every keyframe.
TEST(Timeline, ARunTakenBackAtEveryKeyframeEndsAsTheStraightRun) {
  soak::SoakOptions o;
  o.seed = 5;
  o.hours = 0.08;
  o.record_run = 0;
  const soak::SoakReport soak = soak::run_soak(o);
  ASSERT_TRUE(soak.ok) << soak.failure;

  const std::vector<ScriptEvent> events = parse(soak.recorded_script);
  PcConfig config;
  ASSERT_TRUE(parse_time_of_day(soak.recorded_start_time, config.start_time_of_day));

  const RestoringRunResult straight = run_restoring(events, config, false);
  const RestoringRunResult restored = run_restoring(events, config, true);
  ASSERT_GT(straight.trace.size(), 1000u);
  int lives_lost = 0;
  for (std::size_t i = 1; i < straight.trace.size(); ++i)
    lives_lost += json_number(straight.trace[i], "lives") < json_number(straight.trace[i - 1], "lives");
  EXPECT_GT(lives_lost, 0);
  EXPECT_GT(restored.restores, 150u);
  EXPECT_GT(restored.replayed_lines, 1000u);
  EXPECT_EQ(restored.replay_mismatches, 0u);
  EXPECT_EQ(restored.status, straight.status);
  EXPECT_EQ(restored.end, straight.end);
  ASSERT_EQ(restored.trace.size(), straight.trace.size());
  for (std::size_t i = 0; i < straight.trace.size(); ++i) ASSERT_EQ(restored.trace[i], straight.trace[i]) << "line " << i;
  EXPECT_EQ(restored.final_state, straight.final_state);
  EXPECT_EQ(restored.final_pixels, straight.final_pixels);
  ASSERT_EQ(restored.sound.size(), straight.sound.size());
  for (std::size_t i = 0; i < straight.sound.size(); ++i) {
    EXPECT_EQ(restored.sound[i].start, straight.sound[i].start);
    EXPECT_EQ(restored.sound[i].duration, straight.sound[i].duration);
    EXPECT_EQ(restored.sound[i].frequency, straight.sound[i].frequency);
  }
}

// A bare run of the menu for the ring's own tests: keyframes every tenth of a second.
struct MenuRun {
  explicit MenuRun(std::size_t memory, std::vector<ScriptEvent> script) : events(std::move(script)) {
    SessionOptions o;
    o.keyframes = true;
    o.keyframe_memory = memory;
    o.keyframe_interval = second / 10;
    session = std::make_unique<Session>(PcConfig{}, o);
  }
  std::vector<ScriptEvent> events;
  std::unique_ptr<Session> session;
  Timeline& timeline() { return *session->timeline(); }
  // The script's end only: the test logs what input it needs.
  void run() { session->advance_to(events.back().at); }
};

TEST(Timeline, TheRingKeepsWithinItsMemoryAndDropsTheOldestFirst) {
  MenuRun big(Timeline::default_memory_limit, parse("60 end\n"));
  big.run();
  ASSERT_GT(big.timeline().keyframe_count(), 100u);  // the menu's passes, a tenth of a second apart
  const std::size_t one = big.timeline().memory() / big.timeline().keyframe_count();

  MenuRun small(one * 20, parse("60 end\n"));
  small.run();
  EXPECT_LE(small.timeline().memory(), one * 20 + one);
  EXPECT_GE(small.timeline().keyframe_count(), 15u);
  EXPECT_LE(small.timeline().keyframe_count(), 21u);
  EXPECT_GT(small.timeline().earliest(), 55 * second);  // only the last two seconds or so are kept
  EXPECT_EQ(small.timeline().moment_at(0).keyframe->time(), small.timeline().earliest());
}

TEST(Timeline, AMomentHoldsTheInputAfterItsKeyframeUpToItself) {
  MenuRun menu(Timeline::default_memory_limit, parse("20 end\n"));
  menu.run();
  Timeline& t = menu.timeline();
  const SavedMoment at10 = t.moment_at(10 * second);
  ASSERT_TRUE(at10.keyframe);
  const Nanos k = at10.keyframe->time();
  ASSERT_LE(k, 10 * second);
  ASSERT_GT(k, 9 * second);
  EXPECT_EQ(at10.moment, 10 * second);
  // Input logged after the keyframe belongs to the moment, also at the keyframe's own instant
  // (the first sync after a restore comes there); input after the moment does not.
  for (Nanos at : {k, k + 1, 10 * second, 10 * second + 1}) {
    InputEvent e = InputEvent::key_press("x");
    e.at = at;
    t.log_input(e);
  }
  const SavedMoment m = t.moment_at(10 * second);
  ASSERT_EQ(m.inputs.size(), 3u);
  EXPECT_EQ(m.inputs[0].at, k);
  EXPECT_EQ(m.inputs[2].at, 10 * second);
  // One keyframe earlier: the same moment, from the keyframe before.
  const SavedMoment earlier = t.moment_at(10 * second, 1);
  EXPECT_LT(earlier.keyframe->time(), k);
  EXPECT_EQ(earlier.moment, 10 * second);

  // Going another way from 5 s: what came after is forgotten.
  t.drop_after(5 * second);
  EXPECT_LE(t.moment_at(20 * second).keyframe->time(), 5 * second);
  EXPECT_TRUE(t.moment_at(20 * second).inputs.empty());
}

}  // namespace
}  // namespace qolt::testing
