// The real-time host that the window and the page share, on services made up for the test: a
// clock that moves only when the host sleeps or the test says so, events handed in by the
// test, and a record of what was shown and sounded.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "host/realtime_host.hpp"
#include "support/fake_services.hpp"
#include "platform/errors.hpp"
#include "platform/pc.hpp"

namespace qolt {
namespace {

using testing::FakeServices;
using testing::key;
using testing::text;
using testing::of_kind;

constexpr Nanos ms = 1'000'000;

// For a PC that draws no picture of its own: machine time is held back from the first sync.
RealtimeOptions paced() {
  RealtimeOptions options;
  options.run_to_first_picture = false;
  return options;
}

struct Recorded final : InputRecorder {
  std::vector<InputEvent> events;
  void record(const InputEvent& e) override { events.push_back(e); }
};

TEST(RealtimeHost, TakesEventsOnlyWhenRealTimeHasMovedOnAndHandsThemOverAtTheSyncsMachineTime) {
  FakeServices services;
  Recorded recording;
  RealtimeOptions options;
  options.recorder = &recording;
  RealtimeHost host(services, options);
  Pc pc(host, PcConfig{});
  EXPECT_EQ(host.sync(pc, 0), RealtimeHost::sync_interval);
  // The stick is told at once: centred, buttons up.
  ASSERT_EQ(recording.events.size(), 3u);
  EXPECT_EQ(recording.events[0].kind, InputEvent::Kind::joystick);
  EXPECT_EQ(pc.joystick().measure(0, 0), stick_centre);

  // Within one burst of the machine (no real time gone by) nothing is asked for.
  services.events.push_back(key(KeyName::character, true, U'q'));
  services.events.push_back(text("q"));
  const int polls = services.polls;
  host.sync(pc, 2 * ms);
  EXPECT_EQ(services.polls, polls);
  EXPECT_EQ(pc.keyboard().size(), 0u);
  // Real time moved on: the key reaches the key buffer, recorded at this sync's machine time.
  services.clock += RealtimeHost::pump_interval;
  host.sync(pc, 4 * ms);
  EXPECT_EQ(pc.keyboard().pop(), "q");
  EXPECT_EQ(recording.events.back().kind, InputEvent::Kind::key);
  EXPECT_EQ(recording.events.back().at, 4 * ms);

  // An arrow is a key of the PC and the keyboard stick at once; a key the press already gave
  // swallows the text that follows it.
  services.clock += RealtimeHost::pump_interval;
  services.events.push_back(key(KeyName::left));
  services.events.push_back(key(KeyName::enter));
  services.events.push_back(text("\r"));
  host.sync(pc, 6 * ms);
  EXPECT_EQ(pc.keyboard().pop(), std::string("\0K", 2));
  EXPECT_EQ(pc.keyboard().pop(), "\r");
  EXPECT_EQ(pc.keyboard().pop(), "");
  EXPECT_EQ(pc.joystick().measure(0, 6 * ms), stick_key_low);

  // Losing the focus lets go of the keys held (and pauses: a click goes on).
  services.clock += RealtimeHost::pump_interval;
  services.events.push_back(of_kind(HostEvent::Kind::focus_lost));
  services.later.push_back({services.clock + 500 * ms, of_kind(HostEvent::Kind::click)});
  host.sync(pc, 8 * ms);
  EXPECT_EQ(pc.joystick().measure(0, 8 * ms), stick_centre);

  // F11 and Alt+Enter are the window's: the game never sees them.
  services.clock += RealtimeHost::pump_interval;
  services.events.push_back(key(KeyName::f11));
  HostEvent alt_enter = key(KeyName::enter);
  alt_enter.stroke.mods.left_alt = true;
  services.events.push_back(alt_enter);
  services.events.push_back(text("\r"));
  host.sync(pc, 10 * ms);
  EXPECT_EQ(services.fullscreen_toggles, 2);
  EXPECT_EQ(pc.keyboard().size(), 0u);
}

TEST(RealtimeHost, GamepadsComeAndGoAndTheKeyboardStickWinsWhileHeld) {
  FakeServices services;
  RealtimeHost host(services, RealtimeOptions{});
  Pc pc(host, PcConfig{});
  host.sync(pc, 0);
  HostEvent pad = of_kind(HostEvent::Kind::pad);
  pad.pad_id = 7;
  pad.pad.left_x = 32767;
  pad.pad.south = true;
  services.events.push_back(pad);
  services.clock += RealtimeHost::pump_interval;
  host.sync(pc, 2 * ms);
  EXPECT_EQ(pc.joystick().measure(0, 2 * ms), stick_pad_high);
  EXPECT_TRUE(pc.joystick().read_live(2, 2 * ms));  // button B

  services.events.push_back(key(KeyName::left));
  services.clock += RealtimeHost::pump_interval;
  host.sync(pc, 4 * ms);
  EXPECT_EQ(pc.joystick().measure(0, 4 * ms), stick_key_low);

  HostEvent gone = of_kind(HostEvent::Kind::pad_gone);
  gone.pad_id = 7;
  services.events.push_back(key(KeyName::left, false));
  services.events.push_back(gone);
  services.clock += RealtimeHost::pump_interval;
  host.sync(pc, 6 * ms);
  EXPECT_EQ(pc.joystick().measure(0, 6 * ms), stick_centre);
  // The jump button is let go too, once its press has lasted long enough for the game.
  EXPECT_TRUE(pc.joystick().read_live(2, 6 * ms));
  const Nanos later = 2 * ms + PressStretcher::min_press;
  services.clock += later;
  host.sync(pc, later);
  EXPECT_FALSE(pc.joystick().read_live(2, later));
  EXPECT_TRUE(pc.joystick().attached());

  // The D-pad's up and down step the menu (8 and 2), again and again while held; the stick's
  // Y is the analog stick's.
  while (!pc.keyboard().pop().empty()) {
  }
  HostEvent up = of_kind(HostEvent::Kind::pad);
  up.pad_id = 8;
  up.pad.dpad_up = true;
  services.events.push_back(up);
  services.clock += RealtimeHost::pump_interval;
  host.sync(pc, later + 2 * ms);
  EXPECT_EQ(pc.keyboard().pop(), "8");
  EXPECT_EQ(pc.keyboard().pop(), "");
  EXPECT_EQ(pc.joystick().measure(1, later + 2 * ms), stick_centre);
  services.clock += RealtimeHost::pad_repeat_delay;
  host.sync(pc, later + 4 * ms);
  services.clock += RealtimeHost::pad_repeat_interval;
  host.sync(pc, later + 6 * ms);
  EXPECT_EQ(pc.keyboard().pop(), "8");
  EXPECT_EQ(pc.keyboard().pop(), "8");
  HostEvent let_go = of_kind(HostEvent::Kind::pad);
  let_go.pad_id = 8;
  services.events.push_back(let_go);
  services.clock += RealtimeHost::pad_repeat_delay;
  host.sync(pc, later + 8 * ms);
  EXPECT_EQ(pc.keyboard().pop(), "");

  // Without a joystick there is none at all, and Left Ctrl is Ctrl again.
  FakeServices other;
  RealtimeOptions none;
  none.joystick = false;
  RealtimeHost bare(other, none);
  Pc pc2(bare, PcConfig{});
  HostEvent ctrl_q = key(KeyName::character, true, U'q');
  ctrl_q.stroke.mods.left_ctrl = true;
  other.events.push_back(key(KeyName::left_ctrl));
  other.events.push_back(ctrl_q);
  bare.sync(pc2, 0);
  EXPECT_FALSE(pc2.joystick().attached());
  EXPECT_EQ(pc2.keyboard().pop(), "\x11");
}

TEST(RealtimeHost, RunsFlatOutToTheGamesFirstPictureShowsItAtOnceAndPacesFromThere) {
  FakeServices services;
  RealtimeHost host(services, RealtimeOptions{});
  Pc pc(host, PcConfig{});
  pc.set_mode(ScreenMode::graphics256);
  // Start-up's black screen: 40 ms of machine time pass with no sleep and nothing shown, but
  // the stick is told at once (the game looks for one at start-up).
  for (Nanos t = 0; t <= 40 * ms; t += RealtimeHost::sync_interval) host.sync(pc, t);
  EXPECT_TRUE(services.waits.empty());
  EXPECT_TRUE(services.shown.empty());
  EXPECT_TRUE(pc.joystick().attached());
  EXPECT_FALSE(host.pacer().started());
  // The first picture is shown whole at the sync that finds it, and machine time is due from
  // there on: 30 ms more of it are held back to 30 ms of real time.
  pc.screen().set_pixel(7, 9, 4);
  pc.screen().touch();
  host.sync(pc, 42 * ms);
  ASSERT_EQ(services.shown.size(), 1u);
  EXPECT_TRUE(services.shown_whole[0]);
  EXPECT_EQ(host.pacer().lead(42 * ms, services.clock), 0);
  const Nanos shown_at = services.clock;
  for (Nanos t = 44 * ms; t <= 72 * ms; t += RealtimeHost::sync_interval) host.sync(pc, t);
  EXPECT_GE(services.clock - shown_at, 72 * ms - 42 * ms - Pacer::lead_limit);
  EXPECT_FALSE(services.waits.empty());

  // A screen that stays black is paced after a second of machine time all the same.
  FakeServices dark;
  RealtimeHost late(dark, RealtimeOptions{});
  Pc pc2(late, PcConfig{});
  for (Nanos t = 0; t < RealtimeHost::opening_limit; t += 10 * ms) late.sync(pc2, t);
  EXPECT_FALSE(late.pacer().started());
  late.sync(pc2, RealtimeHost::opening_limit);
  EXPECT_TRUE(late.pacer().started());
  EXPECT_EQ(dark.shown.size(), 1u);
}

TEST(RealtimeHost, HoldsTheMachineBackAndShowsChangedRowsOncePerRefresh) {
  FakeServices services;
  RealtimeHost host(services, paced());
  Pc pc(host, PcConfig{});
  host.sync(pc, 0);
  ASSERT_EQ(services.shown.size(), 1u);  // the first picture, whole
  EXPECT_TRUE(services.shown_whole[0]);
  pc.set_mode(ScreenMode::graphics256);  // clearing the screen takes machine time: it syncs on the way
  const Nanos t0 = pc.time().now();
  services.clock += 20 * ms;
  host.sync(pc, t0);  // the cleared screen is shown by now
  const std::size_t before = services.shown.size();

  // Nothing changed: nothing is shown, however often the host syncs.
  services.clock += 20 * ms;
  for (Nanos t = t0 + 2 * ms; t <= t0 + 10 * ms; t += 2 * ms) host.sync(pc, t);
  EXPECT_EQ(services.shown.size(), before);

  // A row changes while the machine is far ahead: it is shown at once (the refresh is due),
  // and with nothing more to show the host sleeps the lead off in one go (the machine stands
  // still meanwhile, so nothing else can change).
  pc.screen().set_pixel(3, 42, 9);
  pc.screen().touch();
  services.waits.clear();
  Nanos real_before = services.clock;
  host.sync(pc, t0 + 200 * ms);
  EXPECT_GE(services.clock - real_before, 150 * ms);  // the lead is slept off
  ASSERT_EQ(services.shown.size(), before + 1);
  EXPECT_EQ(services.shown[before].first, 42);
  EXPECT_EQ(services.shown[before].last, 43);
  EXPECT_FALSE(services.shown_whole[before]);
  EXPECT_EQ(services.waits.size(), 1u);

  // A change that comes while the last picture is still up waits for the next refresh: the
  // host wakes for it, shows it, and sleeps the rest.
  const Nanos t1 = t0 + 220 * ms;  // in step with real time again, after the lead was slept off
  pc.screen().set_pixel(3, 50, 9);
  pc.screen().touch();
  services.clock += 20 * ms;
  host.sync(pc, t1);  // due: shown at once
  ASSERT_EQ(services.shown.size(), before + 2);
  pc.screen().set_pixel(3, 60, 9);
  pc.screen().touch();
  services.waits.clear();
  host.sync(pc, t1 + 200 * ms);  // straight after that picture: the next refresh is not due yet
  ASSERT_EQ(services.shown.size(), before + 3);
  EXPECT_EQ(services.shown[before + 2].first, 60);
  ASSERT_EQ(services.waits.size(), 2u);
  EXPECT_LE(services.waits[0], 16 * ms);

  // A redraw asked for by the window shows the picture whole at the next turn.
  const std::size_t shown = services.shown.size();
  services.events.push_back(of_kind(HostEvent::Kind::redraw));
  services.clock += 20 * ms;
  host.sync(pc, t1 + 202 * ms);
  ASSERT_EQ(services.shown.size(), shown + 1);
  EXPECT_TRUE(services.shown_whole[shown]);
}

TEST(RealtimeHost, InStepWithRealTimeItWakesOnceARefreshAndKeysStillArriveWithinTheLead) {
  // A machine far faster than real time (a sync costs 20 µs of real time) whose picture
  // changes every 4 ms of machine time, for 2 s: the host sleeps once a refresh, shows one
  // picture a refresh, asks for events only in its sleeps, and a key pressed at any moment
  // reaches the PC within the lead and one sync of machine time.
  FakeServices services;
  Recorded recording;
  RealtimeOptions options;
  options.recorder = &recording;
  RealtimeHost host(services, options);
  Pc pc(host, PcConfig{});
  pc.set_mode(ScreenMode::graphics256);
  const Nanos t0 = pc.time().now();
  host.sync(pc, t0);
  std::vector<Nanos> pressed;  // real times
  for (Nanos at = services.clock + 100 * ms; at < services.clock + 1900 * ms; at += 97 * ms + 300'000) {
    services.later.push_back({at, key(KeyName::character, true, U'a')});
    services.later.push_back({at, text("a")});
    services.later.push_back({at + 1, key(KeyName::character, false, U'a')});
    pressed.push_back(at);
  }
  const std::size_t shown = services.shown.size();
  services.waits.clear();
  const int polls = services.polls;
  constexpr Nanos span = 2000 * ms;
  for (Nanos t = t0 + 2 * ms; t <= t0 + span; t += 2 * ms) {
    if ((t - t0) % (4 * ms) == 0) {
      pc.screen().set_pixel(5, 20, static_cast<std::uint8_t>(((t - t0) / (4 * ms)) % 250 + 1));
      pc.screen().touch();
    }
    services.clock += 20'000;
    host.sync(pc, t);
    EXPECT_LE(host.pacer().lead(t, services.clock), Pacer::lead_limit + RealtimeHost::sync_interval);
  }
  const double refreshes = static_cast<double>(span) / static_cast<double>(services.frame_period());
  EXPECT_LE(static_cast<double>(services.waits.size()), 1.1 * refreshes);
  EXPECT_GE(static_cast<double>(services.shown.size() - shown), 0.9 * refreshes);
  EXPECT_LE(static_cast<double>(services.shown.size() - shown), 1.0 * refreshes + 1);
  EXPECT_LE(services.polls - polls, static_cast<int>(2 * services.waits.size()));
  std::vector<Nanos> delivered;  // machine times
  for (const InputEvent& e : recording.events) {
    if (e.kind == InputEvent::Kind::key) delivered.push_back(e.at);
  }
  ASSERT_EQ(delivered.size(), pressed.size());
  for (std::size_t i = 0; i < pressed.size(); ++i) {
    const Nanos due = pressed[i] + host.pacer().offset();  // the machine time due at that real time
    EXPECT_LE(delivered[i] - due, Pacer::lead_limit + RealtimeHost::sync_interval) << i;
  }
}

TEST(RealtimeHost, ThePageGetsItsTurnsWhileTheMachineRunsBehind) {
  FakeServices services;
  services.turns = 25 * ms;
  RealtimeHost host(services, paced());
  Pc pc(host, PcConfig{});
  host.sync(pc, 0);
  // Machine time crawls (a slow computer): real time runs 5 ms a sync.
  for (int i = 1; i <= 20; ++i) {
    services.clock += 5 * ms;
    host.sync(pc, i * 2 * ms);
  }
  int turns = 0;
  for (Nanos w : services.waits) turns += w == 0;
  EXPECT_GE(turns, 3);
  EXPECT_LE(turns, 5);
}

TEST(RealtimeHost, SoundIsScheduledOnTheRealClockAndMutedWhenAsked) {
  FakeServices services;
  RealtimeHost host(services, paced());
  Pc pc(host, PcConfig{});
  host.sound({0, 10 * ms, 440.0});  // before the first sync: kept until the clocks are paired
  EXPECT_TRUE(services.sounds.empty());
  host.sync(pc, 0);
  ASSERT_EQ(services.sounds.size(), 1u);
  EXPECT_EQ(services.sounds[0].start, 1000 * ms);
  host.sound({5 * ms, 10 * ms, 0.0});
  EXPECT_EQ(services.sounds.back().start, 1005 * ms);
  host.sound({15 * ms, 0, 220.0});  // nothing to sound
  EXPECT_EQ(services.sounds.size(), 2u);

  FakeServices quiet;
  RealtimeOptions mute;
  mute.mute = true;
  RealtimeHost muted(quiet, mute);
  Pc pc2(muted, PcConfig{});
  muted.sync(pc2, 0);
  muted.sound({0, 10 * ms, 440.0});
  EXPECT_TRUE(quiet.sounds.empty());
}

TEST(RealtimeHost, TheHostsOwnKeysStepTheVolumeAndCaptureAndNeverReachTheGame) {
  FakeServices services;
  RealtimeOptions options;
  options.volume = 50;
  RealtimeHost host(services, options);
  EXPECT_DOUBLE_EQ(services.gain, 50.0 / default_volume);
  Pc pc(host, PcConfig{});
  host.sync(pc, 0);
  EXPECT_GT(services.icon.width, 0);  // the window's icon: the game's figure
  struct Step {
    KeyName key;
    bool repeat;
    int volume;
    bool muted;
    const char* note;
  };
  const Step steps[] = {
      {KeyName::f8, false, 60, false, "VOLUME 60"},  {KeyName::f8, true, 70, false, "VOLUME 70"},
      {KeyName::f7, false, 60, false, "VOLUME 60"},  {KeyName::f6, false, 60, true, "SOUND OFF"},
      {KeyName::f6, true, 60, true, "SOUND OFF"},    {KeyName::f6, false, 60, false, "VOLUME 60"},
      {KeyName::f7, false, 50, false, "VOLUME 50"},
  };
  Nanos t = 0;
  for (const Step& step : steps) {
    HostEvent e = key(step.key);
    e.stroke.repeat = step.repeat;
    services.events.push_back(e);
    services.events.push_back(text("x"));  // the text a system may send with it is dropped too
    services.clock += RealtimeHost::pump_interval;
    host.sync(pc, t += 2 * ms);
    EXPECT_EQ(host.volume(), step.volume);
    EXPECT_EQ(host.muted(), step.muted);
    EXPECT_EQ(host.overlay().note(), step.note);
    EXPECT_DOUBLE_EQ(services.gain, step.muted ? 0.0 : step.volume / static_cast<double>(default_volume));
  }
  services.events.push_back(key(KeyName::f12));
  services.clock += RealtimeHost::pump_interval;
  host.sync(pc, t += 2 * ms);
  ASSERT_EQ(services.saved.size(), 1u);
  EXPECT_EQ(services.saved[0].width, pc.screen().snapshot().width);
  EXPECT_EQ(host.overlay().note(), "SAVED");
  EXPECT_EQ(pc.keyboard().size(), 0u);
  // The volume goes no lower than silent and no higher than full.
  for (int i = 0; i < 12; ++i) services.events.push_back(key(KeyName::f7));
  services.clock += RealtimeHost::pump_interval;
  host.sync(pc, t += 2 * ms);
  EXPECT_EQ(host.volume(), 0);
  for (int i = 0; i < 12; ++i) services.events.push_back(key(KeyName::f8));
  services.clock += RealtimeHost::pump_interval;
  host.sync(pc, t += 2 * ms);
  EXPECT_EQ(host.volume(), max_volume);
}

TEST(RealtimeHost, ClosingTheWindowRecordsTheEndAndEndsTheProgram) {
  FakeServices services;
  Recorded recording;
  RealtimeOptions options;
  options.recorder = &recording;
  RealtimeHost host(services, options);
  Pc pc(host, PcConfig{});
  host.sync(pc, 0);
  services.events.push_back(of_kind(HostEvent::Kind::closed));
  services.clock += RealtimeHost::pump_interval;
  try {
    host.sync(pc, 6 * ms);
    ADD_FAILURE() << "no ProgramEnd";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.status, 0);
  }
  EXPECT_EQ(recording.events.back().kind, InputEvent::Kind::end);
  EXPECT_EQ(recording.events.back().at, 6 * ms);
}

TEST(RealtimeHost, TheErrorStopWaitsForAKeyMadeAfterItAndTellsThePlayer) {
  struct Case {
    const char* what;
    HostEvent ending;
  };
  HostEvent pad = of_kind(HostEvent::Kind::pad);
  pad.pad_pressed = true;
  const Case cases[] = {{"a key", key(KeyName::character, true, U'a')},
                        {"a click", of_kind(HostEvent::Kind::click)},
                        {"a pad button", pad},
                        {"the window closed", of_kind(HostEvent::Kind::closed)}};
  for (const Case& c : cases) {
    FakeServices services;
    RealtimeHost host(services, RealtimeOptions{});
    Pc pc(host, PcConfig{});
    pc.set_mode(ScreenMode::graphics256);
    // A key already waiting when the game stopped does not end the wait; a key's release,
    // its repeat and the full-screen key do not either.
    services.events.push_back(key(KeyName::character, true, U'x'));
    HostEvent repeat = key(KeyName::character, true, U'a');
    repeat.stroke.repeat = true;
    services.later.push_back({services.clock + 700 * ms, key(KeyName::character, false, U'x')});
    services.later.push_back({services.clock + 700 * ms, repeat});
    services.later.push_back({services.clock + 700 * ms, key(KeyName::f11)});
    services.later.push_back({services.clock + 1200 * ms, c.ending});
    const Nanos started = services.clock;
    host.error_stop(pc, "Illegal function call");
    EXPECT_GE(services.clock - started, 1200 * ms) << c.what;
    EXPECT_LT(services.clock - started, 2000 * ms) << c.what;
    EXPECT_EQ(services.fullscreen_toggles, 1) << c.what;
    ASSERT_EQ(services.statuses.size(), 2u);
    EXPECT_EQ(services.statuses[0], "The game stopped: Illegal function call. Press a key or click to go on.");
    EXPECT_EQ(services.statuses[1], "");
    EXPECT_TRUE(services.shown_whole.at(0));
  }
  // Nobody there: the message stays up half a minute.
  FakeServices services;
  RealtimeHost host(services, RealtimeOptions{});
  Pc pc(host, PcConfig{});
  const Nanos started = services.clock;
  host.error_stop(pc, "Illegal function call");
  EXPECT_EQ(services.clock - started, RealtimeHost::error_wait);
}

}  // namespace
}  // namespace qolt
