// The input a moment keeps: after the oldest keyframe is evicted, exactly the input after the
// oldest kept one; and a run loaded from a save takes every later event exactly once, none of
// those the save holds already.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/state_json.hpp"
#include "session/session.hpp"
#include "support/test_host.hpp"

namespace qolt::testing {
namespace {

constexpr Nanos ms = 1'000'000;
constexpr Nanos second = MachineTime::second;

TEST(MomentInput, EvictionKeepsExactlyTheInputAfterTheOldestKeptKeyframe) {
  // The menu's passes make a keyframe a tenth of a second apart; the ring holds a few.
  SessionOptions probe;
  probe.keyframes = true;
  probe.keyframe_interval = second / 10;
  Session sizing(PcConfig{}, probe);
  sizing.advance_to(6 * second);
  const std::size_t one = sizing.timeline()->memory() / sizing.timeline()->keyframe_count();

  SessionOptions small = probe;
  small.keyframe_memory = one * 8;
  Session s(PcConfig{}, small);
  s.deliver(InputEvent::stick(75, 75));
  std::vector<InputEvent> delivered;
  // Input every 37 ms, around and between the keyframes that come and go.
  for (Nanos t = 5 * second; t < 9 * second; t += 37 * ms) {
    s.advance_to(t);
    InputEvent e = InputEvent::stick(static_cast<int>(t / ms % 200), 75);
    s.deliver(e);
    e.at = t;
    delivered.push_back(e);
  }
  const Timeline& tl = *s.timeline();
  ASSERT_GE(tl.keyframe_count(), 6u);
  ASSERT_LE(tl.memory(), one * 9);
  const Nanos oldest = tl.earliest();
  ASSERT_GT(oldest, 5 * second);  // keyframes were evicted, with input around them
  const SavedMoment m = tl.moment_at(s.now(), tl.keyframe_count() - 1);
  ASSERT_EQ(m.keyframe->time(), oldest);
  std::vector<InputEvent> expected;
  for (const InputEvent& e : delivered)
    if (e.at >= oldest) expected.push_back(e);
  ASSERT_EQ(m.inputs.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(m.inputs[i].at, expected[i].at) << i;
    EXPECT_EQ(m.inputs[i].x, expected[i].x) << i;
  }
  // And that moment, gone to, is the session as it stands.
  const std::string now = state_json(s.game(), true);
  s.go_to(m);
  EXPECT_EQ(state_json(s.game(), true), now);
}

TEST(MomentInput, ARunLoadedFromASaveTakesEachLaterEventOnceAndNoneItHolds) {
  // The menu's cursor counts the 2s it reads: events just before, at and just after the saved
  // moment, each once. (In a script, lines at one instant come in their order: the key at 6.0
  // is before the save, and in it.)
  const std::string events =
      "0 joystick 75 75\n"
      "5.9 key 2\n"
      "6.0 key 2\n"
      "@SAVE"
      "6.000000001 key 2\n"
      "6.1 key 2\n"
      "7 state end.json\n"
      "7 end\n";
  std::string saving = events, later = events;
  saving.replace(saving.find("@SAVE"), 5, "6.0 save s.qsave\n");
  later.replace(later.find("@SAVE"), 5, "");
  const HeadlessRun straight = run_headless(saving, "", "moment-straight");
  ASSERT_EQ(straight.status, 0) << straight.err;
  const HeadlessRun loaded = run_headless(later, "--load '" + (straight.dir / "s.qsave").string() + "'", "moment-loaded");
  ASSERT_EQ(loaded.status, 0) << loaded.err;
  EXPECT_EQ(loaded.file("end.json"), straight.file("end.json"));
  // Four steps down from GAME A, round the menu's four: back on GAME A; one more or one fewer
  // would not be.
  const HeadlessRun without = run_headless(
      "0 joystick 75 75\n5.9 key 2\n6.0 key 2\n6.1 key 2\n7 state end.json\n7 end\n", "", "moment-three");
  ASSERT_EQ(without.status, 0) << without.err;
  EXPECT_NE(without.file("end.json"), straight.file("end.json"));
}

}  // namespace
}  // namespace qolt::testing
