// Rewinding and the quick save slot in the real-time host, on made-up services with a virtual
// clock: a whole game played, run backwards across a lost life and into the menu, played on
// another way; saved and loaded; refused states leave the game alone. The session's recording,
// replayed headless, ends on the very picture the window showed last.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/headless/headless_runner.hpp"
#include "host/realtime_host.hpp"
#include "host/recording.hpp"
#include "host/state_file.hpp"
#include "support/fake_services.hpp"
#include "support/restoring_run.hpp"

namespace qolt::testing {
namespace {

constexpr Nanos second = MachineTime::second;

HostEvent pressed(KeyName name, bool down, char32_t c = 0) { return key(name, down, c); }

// What the picture showed at one present: the machine time and the game there.
struct Shown {
  Nanos machine;
  float lives;
  std::uint64_t world_updates;
  ScreenMode mode;
};

// A whole session in the real-time host: events due at real times, closed at the end.
struct Played {
  FakeServices services;
  TextRecorder recording;
  std::vector<Shown> shown;
  std::vector<std::uint8_t> last_picture;
  int status = -1;
  Nanos machine_end = 0;

  void at(double real_seconds, HostEvent e) {
    services.later.emplace_back(services.clock + static_cast<Nanos>(real_seconds * second), std::move(e));
  }

  void run() {
    RealtimeOptions options;
    options.recorder = &recording;
    RealtimeHost host(services, options);
    PcConfig config;
    recording.start(config.start_time_of_day, config.speed);
    qolt::Session session(config, RealtimeHost::session_options());
    const Pc& pc = session.pc();
    const Game& game = session.game();
    services.on_present = [&] {
      shown.push_back(Shown{session.now(), game.s.lives, game.world_updates, pc.screen().mode()});
    };
    status = host.run(session);
    recording.end_session(session.now());
    machine_end = session.now();
    last_picture.assign(pc.screen().pixel_data(), pc.screen().pixel_data() + Screen::width * Screen::height);
  }
};

// The recording replayed by the headless runner from the state it starts from (as its 'from'
// line has it do); returns the last picture.
std::vector<std::uint8_t> replay_from(const std::vector<ScriptEvent>& events, const SavedMoment& m) {
  HeadlessOptions options;
  options.events = events;
  options.start = m;
  HeadlessRunner runner(std::move(options));
  const std::unique_ptr<qolt::Session> session = runner.make_session(m.keyframe->pc.config);
  runner.run(*session);
  const Screen& screen = session->pc().screen();
  return std::vector<std::uint8_t>(screen.pixel_data(), screen.pixel_data() + Screen::width * Screen::height);
}

std::vector<ScriptEvent> parse(const std::string& script) {
  std::vector<ScriptEvent> events;
  ScriptError error;
  EXPECT_TRUE(parse_script(script, events, error)) << error.message();
  return events;
}

// The recording's events are in time order and replay to the window's last picture (from the
// state it starts from, when it has one).
void expect_replays_to_the_last_picture(const Played& s) {
  const std::vector<ScriptEvent> events = parse(s.recording.text());
  for (std::size_t i = 1; i < events.size(); ++i) ASSERT_LE(events[i - 1].at, events[i].at) << "line " << i + 1;
  PcConfig config;
  config.start_time_of_day = events.front().start_time_of_day;
  config.speed = events.front().speed;
  if (events.size() > 1 && events[1].is(ScriptEvent::Command::from)) {
    SavedMoment from;
    std::string error;
    ASSERT_TRUE(decode_state(s.recording.state(), from, &error)) << error;
    EXPECT_EQ(replay_from(events, from), s.last_picture);
    return;
  }
  const RestoringRunResult replay = run_restoring(events, config, false);
  EXPECT_EQ(replay.final_pixels, s.last_picture);
}

TEST(Rewind, RunsBackAcrossALostLifeAndPlaysOnAnotherWay) {
  Played s;
  s.at(4.5, pressed(KeyName::character, true, U' '));
  s.at(4.5, text(" "));
  s.at(4.6, pressed(KeyName::character, false, U' '));
  // Standing at the start spot, the enemies come down to the floor: a life goes.
  s.at(60, pressed(KeyName::backspace, true));
  s.at(62, pressed(KeyName::backspace, false));  // about six seconds of machine time back
  s.at(62.5, pressed(KeyName::right, true));
  s.at(63.5, pressed(KeyName::right, false));
  s.at(70, of_kind(HostEvent::Kind::closed));
  s.run();
  EXPECT_EQ(s.status, 0);

  // The pictures shown while rewinding go back in machine time, step by step.
  std::size_t longest = 0, run = 0;
  for (std::size_t i = 1; i < s.shown.size(); ++i) {
    run = s.shown[i].machine < s.shown[i - 1].machine ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  EXPECT_GE(longest, 40u);
  // A life was lost before the rewind, and the rewind went back to before it.
  const auto lost = std::find_if(s.shown.begin(), s.shown.end(), [](const Shown& x) { return x.lives < 2; });
  ASSERT_NE(lost, s.shown.end()) << "no life was lost by the time of the rewind";
  bool back_to_two = false;
  for (auto it = lost; it != s.shown.end(); ++it) back_to_two = back_to_two || it->lives == 2;
  EXPECT_TRUE(back_to_two);
  expect_replays_to_the_last_picture(s);
}

TEST(Rewind, GoesBackIntoTheMenuAndTheGameIsChosenAgain) {
  Played s;
  s.at(4.5, text(" "));  // game A as soon as the menu reads it
  s.at(7, pressed(KeyName::backspace, true));
  s.at(9, pressed(KeyName::backspace, false));  // well before the game began
  s.at(9.5, pressed(KeyName::down, true));
  s.at(9.6, pressed(KeyName::down, false));
  s.at(10, text(" "));  // game B this time
  s.at(16, of_kind(HostEvent::Kind::closed));
  s.run();
  EXPECT_EQ(s.status, 0);
  // Play had begun (world updates) when the rewind took the picture back to the menu (none).
  bool played = false, back_in_menu = false;
  for (const Shown& x : s.shown) {
    played = played || x.world_updates > 0;
    back_in_menu = back_in_menu || (played && x.world_updates == 0);
  }
  EXPECT_TRUE(back_in_menu);
  EXPECT_EQ(s.recording.text().find("4.5"), std::string::npos) << "the first choice is gone from the recording";
  expect_replays_to_the_last_picture(s);
}

TEST(Rewind, TheQuickSlotSavesAndLoadsAndARefusedStateLeavesTheGameAlone) {
  Played s;
  s.at(4.5, text(" "));
  s.at(8, pressed(KeyName::f5, true));
  s.at(8.1, pressed(KeyName::f5, false));
  s.at(9, pressed(KeyName::right, true));
  s.at(11, pressed(KeyName::right, false));
  s.at(12, pressed(KeyName::f9, true));  // back to 8 s: the walk is undone
  s.at(12.1, pressed(KeyName::f9, false));
  s.at(14, of_kind(HostEvent::Kind::closed));
  s.run();
  EXPECT_EQ(s.status, 0);
  ASSERT_EQ(s.services.slots.count(RealtimeHost::quick_slot), 1u);
  SavedMoment saved;
  std::string error;
  ASSERT_TRUE(decode_state(s.services.slots[RealtimeHost::quick_slot], saved, &error)) << error;
  // After the load the machine went on from the saved moment.
  bool jumped_back = false;
  for (std::size_t i = 1; i < s.shown.size(); ++i)
    jumped_back = jumped_back || (s.shown[i - 1].machine > saved.moment + second && s.shown[i].machine <= saved.moment + second / 10);
  EXPECT_TRUE(jumped_back);
  // The recording starts from the state: its 'from' line, and only what came after the load.
  EXPECT_NE(s.recording.text().find(std::string(" from ") + TextRecorder::state_name + "\n"), std::string::npos) << s.recording.text();
  EXPECT_EQ(s.recording.state(), s.services.slots[RealtimeHost::quick_slot]);

  // Rewound from after a load to before the loaded moment, with input in between: the
  // recording starts over from the moment rewound to, and still replays to the last picture.
  {
    Played r;
    r.at(4.5, text(" "));  // play begins after the phase's banner, at about 10.8 s
    r.at(13, pressed(KeyName::right, true));
    r.at(13.6, pressed(KeyName::f5, true));
    r.at(13.7, pressed(KeyName::f5, false));
    r.at(14, pressed(KeyName::right, false));
    r.at(15, pressed(KeyName::f9, true));
    r.at(15.1, pressed(KeyName::f9, false));
    r.at(15.2, pressed(KeyName::backspace, true));
    r.at(15.9, pressed(KeyName::backspace, false));  // two seconds back: as far as the slot's keyframe
    r.at(16.5, pressed(KeyName::left, true));
    r.at(17, pressed(KeyName::left, false));
    r.at(19, of_kind(HostEvent::Kind::closed));
    r.run();
    EXPECT_EQ(r.status, 0);
    SavedMoment from;
    ASSERT_TRUE(decode_state(r.recording.state(), from, &error)) << error;
    SavedMoment slot;
    ASSERT_TRUE(decode_state(r.services.slots[RealtimeHost::quick_slot], slot, &error)) << error;
    // The slot's input after the moment rewound to was not played the second time.
    EXPECT_TRUE(std::any_of(slot.inputs.begin(), slot.inputs.end(), [&](const InputEvent& e) { return e.at > from.moment; }));
    expect_replays_to_the_last_picture(r);
  }

  // A damaged state in the slot: refused, and the game plays on as if F9 had not been pressed.
  for (const char* damage : {"", "QOLTSAVE", "not a state at all"}) {
    SCOPED_TRACE(damage);
    Played plain, refused;
    for (Played* x : {&plain, &refused}) {
      x->at(4.5, text(" "));
      x->at(6, pressed(KeyName::right, true));
      x->at(8, pressed(KeyName::right, false));
      x->at(10, of_kind(HostEvent::Kind::closed));
    }
    refused.services.slots[RealtimeHost::quick_slot] = damage;
    refused.at(7, pressed(KeyName::f9, true));
    refused.at(7.1, pressed(KeyName::f9, false));
    plain.run();
    refused.run();
    EXPECT_EQ(refused.last_picture, plain.last_picture);
    // The same input in the same order (the key's own wake may move a sync by a millisecond),
    // and no 'from' line: nothing was loaded.
    const auto words = [](const std::string& text) {
      std::vector<std::string> out;
      for (const ScriptEvent& e : parse(text)) out.push_back(format_script_line(e).substr(format_script_line(e).find(' ')));
      return out;
    };
    EXPECT_EQ(words(refused.recording.text()), words(plain.recording.text()));
  }
}

}  // namespace
}  // namespace qolt::testing
