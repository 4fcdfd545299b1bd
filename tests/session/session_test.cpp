// The session itself: however a driver slices the advance, the game runs the same; a moment
// saved between any two calls and loaded into a new session goes on as the straight run; input
// lands at the machine time it was handed over at; the calls say why they returned.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "game/state_json.hpp"
#include "host/headless/script.hpp"
#include "host/state_file.hpp"
#include "platform/errors.hpp"
#include "session/session.hpp"

namespace qolt {
namespace {

constexpr Nanos ms = 1'000'000;
constexpr Nanos second = MachineTime::second;

std::vector<ScriptEvent> parse(const std::string& script) {
  std::vector<ScriptEvent> events;
  ScriptError error;
  EXPECT_TRUE(parse_script(script, events, error)) << error.message();
  return events;
}

// Game A from the menu, walking both ways, jumping and running, into play and a lost life.
const std::vector<ScriptEvent>& play() {
  static const std::vector<ScriptEvent> events = parse(
      "0 joystick 75 75\n"
      "4.2 key space\n"
      "11.0 joystick 130 75\n"
      "11.4 button b down\n"
      "11.7 button b up\n"
      "12.5 joystick 20 75\n"
      "12.6 button a down\n"
      "13.4 button a up\n"
      "13.9 joystick 75 75\n"
      "14.2 button b down\n"
      "14.3 button b up\n"
      "16.0 end\n");
  return events;
}

struct Traced final : TracePointObserver {
  std::vector<std::string> lines;
  bool at_trace_point(const Game& game) override {
    lines.push_back(state_json(game, false));
    return true;
  }
};

struct Outcome {
  std::vector<std::string> trace;
  std::vector<std::uint8_t> pixels;
  std::string state;
  std::vector<SoundEntry> sound;
  Nanos end = 0;
};

Outcome outcome_of(Session& s, Traced& traced) {
  Outcome o;
  o.trace = traced.lines;
  o.pixels.assign(s.pc().screen().pixel_data(), s.pc().screen().pixel_data() + Screen::width * Screen::height);
  o.state = state_json(s.game(), true);
  o.end = s.now();
  return o;
}

// Drives `s` through the script's events from `next` on; `advance` takes the session on from
// now to at most `until` in slices of its own (returning false when the session stopped).
void drive(Session& s, const std::vector<ScriptEvent>& events, std::size_t next, std::vector<SoundEntry>& sound,
           const std::function<void(Session&, Nanos until)>& advance) {
  for (; next < events.size(); ++next) {
    const ScriptEvent& ev = events[next];
    while (s.now() < ev.at && s.running()) {
      advance(s, ev.at);
      for (const SoundEntry& e : s.take_sound()) sound.push_back(e);
    }
    ASSERT_TRUE(s.running());
    ASSERT_EQ(s.now(), ev.at);
    if (ev.kind == InputEvent::Kind::end) return;
    s.deliver(ev);
  }
}

Outcome run_sliced(const std::function<void(Session&, Nanos until)>& advance) {
  Session s(PcConfig{});
  Traced traced;
  s.set_trace_observer(&traced);
  std::vector<SoundEntry> sound;
  drive(s, play(), 0, sound, advance);
  Outcome o = outcome_of(s, traced);
  o.sound = std::move(sound);
  return o;
}

void expect_same(const Outcome& a, const Outcome& b, const std::string& what) {
  EXPECT_EQ(a.end, b.end) << what;
  ASSERT_EQ(a.trace.size(), b.trace.size()) << what;
  for (std::size_t i = 0; i < a.trace.size(); ++i) ASSERT_EQ(a.trace[i], b.trace[i]) << what << ", line " << i;
  EXPECT_EQ(a.state, b.state) << what;
  EXPECT_TRUE(a.pixels == b.pixels) << what << ": the pictures differ";
  ASSERT_EQ(a.sound.size(), b.sound.size()) << what;
  for (std::size_t i = 0; i < a.sound.size(); ++i) {
    EXPECT_EQ(a.sound[i].start, b.sound[i].start) << what;
    EXPECT_EQ(a.sound[i].frequency, b.sound[i].frequency) << what;
  }
}

TEST(Session, HoweverTheAdvanceIsSlicedTheGameRunsTheSame) {
  const Outcome straight = run_sliced([](Session& s, Nanos until) { s.advance_to(until); });
  ASSERT_GT(straight.trace.size(), 100u);  // it got into play
  // A stretch of single nanoseconds (a jump's button press and the world updates about it),
  // the rest at once: a billion steps a second would take too long.
  const auto nanoseconds_about = [](Nanos from, Nanos to) {
    return [from, to](Session& s, Nanos until) {
      if (s.now() >= from && s.now() < to) {
        s.advance_to(std::min(until, s.now() + 1));
      } else {
        s.advance_to(s.now() < from ? std::min(until, from) : until);
      }
    };
  };
  struct Slicing {
    const char* what;
    std::function<void(Session&, Nanos)> advance;
  };
  const Slicing slicings[] = {
      {"1 ns for 3 ms about a press", nanoseconds_about(11'399 * ms, 11'402 * ms)},
      {"1 ms", [](Session& s, Nanos until) { s.advance_to(std::min(until, s.now() + ms)); }},
      {"one world update", [](Session& s, Nanos until) { s.advance_updates(1, until); }},
      {"three world updates", [](Session& s, Nanos until) { s.advance_updates(3, until); }},
      {"a display frame", [](Session& s, Nanos until) { s.advance_to(std::min(until, s.now() + 16'666'667)); }},
      {"10 s", [](Session& s, Nanos until) { s.advance_to(std::min(until, s.now() + 10 * second)); }},
  };
  for (const Slicing& slicing : slicings) expect_same(run_sliced(slicing.advance), straight, slicing.what);
}

TEST(Session, AMomentSavedBetweenAnyTwoCallsGoesOnAsTheStraightRun) {
  const Outcome straight = run_sliced([](Session& s, Nanos until) { s.advance_to(until); });
  std::mt19937_64 random(20270102);
  SessionOptions keeping;
  keeping.keyframes = true;
  for (int round = 0; round < 12; ++round) {
    // A moment anywhere in the run (at the start, in the title, the menu, the banner, play).
    const Nanos at = round == 0 ? 0 : static_cast<Nanos>(random() % static_cast<std::uint64_t>(play().back().at));
    Session first(PcConfig{}, keeping);
    std::vector<SoundEntry> sound;
    std::size_t next = 0;
    const std::vector<ScriptEvent>& events = play();
    for (; next < events.size() && events[next].at <= at; ++next) {
      first.advance_to(events[next].at);
      first.deliver(events[next]);
    }
    first.advance_to(at);
    // Through the file's bytes, as a save state goes.
    SavedMoment moment;
    std::string error;
    ASSERT_TRUE(decode_state(encode_state(first.save()), moment, &error)) << error;
    ASSERT_EQ(moment.moment, at);

    Session loaded(moment, keeping);
    ASSERT_EQ(loaded.now(), at);
    Traced traced;
    loaded.set_trace_observer(&traced);
    drive(loaded, events, next, sound, [](Session& s, Nanos until) { s.advance_to(until); });
    const Outcome o = outcome_of(loaded, traced);
    EXPECT_EQ(o.end, straight.end) << "saved at " << at;
    EXPECT_EQ(o.state, straight.state) << "saved at " << at;
    EXPECT_TRUE(o.pixels == straight.pixels) << "saved at " << at;
    ASSERT_LE(o.trace.size(), straight.trace.size());
    for (std::size_t i = 0; i < o.trace.size(); ++i)
      ASSERT_EQ(o.trace[i], straight.trace[straight.trace.size() - o.trace.size() + i]) << "saved at " << at;

    // The same moment gone to in the first session itself, after it ran on: it goes on alike.
    first.advance_to(at + 700 * ms);
    first.load(moment);
    EXPECT_EQ(first.now(), at);
    EXPECT_EQ(state_json(first.game(), true), state_json(Session(moment, keeping).game(), true));
  }
}

TEST(Session, InputLandsAtTheMachineTimeItWasDeliveredAt) {
  SessionOptions keeping;
  keeping.keyframes = true;
  Session s(PcConfig{}, keeping);
  EXPECT_EQ(s.now(), 0);  // at the game's first sync
  s.deliver(InputEvent::stick(75, 75));
  EXPECT_TRUE(s.pc().joystick().attached());
  for (const Nanos t : {Nanos{1}, 250 * ms + 7, 250 * ms + 8, 3 * second + 1}) {
    ASSERT_EQ(s.advance_to(t), Advance::reached);
    ASSERT_EQ(s.now(), t);
    s.deliver(InputEvent::stick(static_cast<int>(t % 200), 30));
    EXPECT_EQ(s.pc().joystick().measure(0, t), static_cast<int>(t % 200));
  }
  s.deliver(InputEvent::key_press("2"));
  // The save holds each at its instant, whatever `at` the event came with.
  InputEvent late = InputEvent::key_press("8");
  late.at = 99 * second;
  s.deliver(late);
  const SavedMoment m = s.save();
  ASSERT_GE(m.inputs.size(), 2u);
  EXPECT_EQ(m.inputs.back().at, 3 * second + 1);
  EXPECT_EQ(m.inputs.back().key, "8");
  // At a world update's trace point, between two operations, too.
  Session play_session(PcConfig{});
  play_session.deliver(InputEvent::stick(75, 75));
  play_session.advance_to(4200 * ms);
  play_session.deliver(InputEvent::key_press(" "));
  const std::uint64_t before = play_session.world_updates();
  ASSERT_EQ(play_session.advance_updates(5, 20 * second), Advance::reached);
  const Nanos at = play_session.now();
  EXPECT_EQ(play_session.world_updates(), before + 5);
  play_session.deliver(InputEvent::stick(130, 75));
  EXPECT_EQ(play_session.pc().joystick().measure(0, at), 130);
}

TEST(Session, EachCallSaysWhyItReturned) {
  // Machine time already reached: nothing happens.
  Session s(PcConfig{});
  s.advance_to(second);
  EXPECT_EQ(s.advance_to(second / 2), Advance::reached);
  EXPECT_EQ(s.now(), second);
  // No world updates in the title and the menu: the limit ends the call.
  EXPECT_EQ(s.advance_updates(1, 3 * second), Advance::reached);
  EXPECT_EQ(s.now(), 3 * second);
  EXPECT_EQ(s.world_updates(), 0u);

  // The program's end: the quit screen, then a key.
  Session q(PcConfig{});
  q.deliver(InputEvent::stick(75, 75));
  q.advance_to(4 * second);
  q.deliver(InputEvent::key_press("8"));  // up to QUIT
  q.advance_to(4 * second + 300 * ms);
  q.deliver(InputEvent::key_press(" "));
  q.advance_to(6 * second);
  q.deliver(InputEvent::key_press("x"));
  EXPECT_EQ(q.advance_to(60 * second), Advance::ended);
  EXPECT_FALSE(q.running());
  EXPECT_EQ(q.exit_status(), 0);
  EXPECT_LT(q.now(), 60 * second);
  const Nanos ended = q.now();
  EXPECT_EQ(q.advance_to(90 * second), Advance::ended);  // and stays so
  EXPECT_EQ(q.now(), ended);

  // An error stop, with its message; a stand-in program that returns ends with status 0.
  Session e(PcConfig{}, SessionOptions{}, [](Game& g) {
    g.pc.time().charge(5 * ms);
    g.pc.stick(9);
  });
  EXPECT_EQ(e.advance_to(second), Advance::error_stop);
  EXPECT_EQ(e.exit_status(), 1);
  EXPECT_EQ(e.error_message(), "Illegal function call");
  Session r(PcConfig{}, SessionOptions{}, [](Game& g) { g.pc.time().charge(5 * ms); });
  EXPECT_EQ(r.advance_to(second), Advance::ended);
  EXPECT_EQ(r.exit_status(), 0);

  // An observer that asks to stop stops the call at that world update.
  struct Stopper final : TracePointObserver {
    bool at_trace_point(const Game& g) override { return g.world_updates != 3; }
  } stopper;
  Session o(PcConfig{});
  o.set_trace_observer(&stopper);
  o.deliver(InputEvent::stick(75, 75));
  o.advance_to(4200 * ms);
  o.deliver(InputEvent::key_press(" "));
  EXPECT_EQ(o.advance_to(30 * second), Advance::asked);
  EXPECT_EQ(o.world_updates(), 3u);
  EXPECT_EQ(o.advance_to(30 * second), Advance::reached);  // and goes on when asked again
}

}  // namespace
}  // namespace qolt
