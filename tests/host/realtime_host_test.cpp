// The real-time host that the window and the page share, as a driver of a session, on services
// made up for the test: a clock that moves only when the host sleeps or the test (or the
// program on the session's stack, standing for the machine's own work) says so, events handed
// in by the test, and a record of what was shown and sounded. The session runs a stand-in for
// the game that only lets machine time pass, so that what the host does is all there is.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "host/realtime_host.hpp"
#include "game/game.hpp"
#include "platform/errors.hpp"
#include "platform/pc.hpp"
#include "support/fake_services.hpp"
#include "support/stand_in_program.hpp"

namespace qolt {
namespace {

using testing::FakeServices;
using testing::key;
using testing::of_kind;
using testing::stand_in;
using testing::text;

constexpr Nanos ms = 1'000'000;

// For a PC that draws no picture of its own: machine time is held back from the first pass.
RealtimeOptions paced() {
  RealtimeOptions options;
  options.run_to_first_picture = false;
  return options;
}

struct Recorded final : InputRecorder {
  std::vector<InputEvent> events;
  void record(const InputEvent& e) override { events.push_back(e); }
};

// The host's passes until `done` holds (at most `limit` of them).
void step_until(RealtimeHost& host, Session& s, const std::function<bool()>& done, int limit = 100'000) {
  for (int i = 0; i < limit && !done(); ++i) host.step(s);
  ASSERT_TRUE(done()) << "not within " << limit << " passes";
}

// Passes until every event handed in has been taken.
void take(RealtimeHost& host, Session& s, FakeServices& services) {
  step_until(host, s, [&] { return services.events.empty(); });
}

TEST(RealtimeHost, HandsEventsOverAtTheSessionsMachineTimeAndTellsTheStickAtOnce) {
  FakeServices services;
  Recorded recording;
  RealtimeOptions options = paced();
  options.recorder = &recording;
  RealtimeHost host(services, options);
  Session s(PcConfig{}, RealtimeHost::session_options(), stand_in());
  host.step(s);
  // The stick is told at once: centred, buttons up, at machine time 0.
  ASSERT_EQ(recording.events.size(), 3u);
  EXPECT_EQ(recording.events[0].kind, InputEvent::Kind::joystick);
  EXPECT_EQ(recording.events[0].at, 0);
  EXPECT_EQ(s.pc().joystick().measure(0, s.now()), stick_centre);

  // A key reaches the key buffer at the machine time the session stands at when it is taken,
  // and the recording has it there.
  services.events.push_back(key(KeyName::character, true, U'q'));
  services.events.push_back(text("q"));
  take(host, s, services);
  EXPECT_EQ(s.pc().keyboard().pop(), "q");
  EXPECT_EQ(s.pc().keyboard().pop(), "");
  ASSERT_EQ(recording.events.back().kind, InputEvent::Kind::key);
  const Nanos taken = recording.events.back().at;
  EXPECT_GT(taken, 0);
  EXPECT_LE(taken, s.now());

  // An arrow is the keyboard stick's, not a key the game reads; a key the press already gave
  // swallows the text that follows it.
  services.events.push_back(key(KeyName::left));
  services.events.push_back(key(KeyName::enter));
  services.events.push_back(text("\r"));
  take(host, s, services);
  EXPECT_EQ(s.pc().keyboard().pop(), "\r");
  EXPECT_EQ(s.pc().keyboard().pop(), "");
  host.step(s);
  EXPECT_EQ(s.pc().joystick().measure(0, s.now()), stick_key_low);

  // Losing the focus lets go of the keys held and pauses; a click goes on.
  HostEvent away = of_kind(HostEvent::Kind::focus_lost);
  away.pause = true;
  services.events.push_back(away);
  take(host, s, services);
  EXPECT_EQ(host.mode(), HostMode::paused);
  services.events.push_back(of_kind(HostEvent::Kind::click));
  take(host, s, services);
  EXPECT_EQ(host.mode(), HostMode::playing);
  host.step(s);
  EXPECT_EQ(s.pc().joystick().measure(0, s.now()), stick_centre);

  // F11 and Alt+Enter are the window's: the game never sees them.
  services.events.push_back(key(KeyName::f11));
  HostEvent alt_enter = key(KeyName::enter);
  alt_enter.stroke.mods.left_alt = true;
  services.events.push_back(alt_enter);
  services.events.push_back(text("\r"));
  take(host, s, services);
  EXPECT_EQ(services.fullscreen_toggles, 2);
  EXPECT_EQ(s.pc().keyboard().size(), 0u);
}

TEST(RealtimeHost, GamepadsComeAndGoAndTheKeyboardStickWinsWhileHeld) {
  FakeServices services;
  RealtimeHost host(services, paced());
  Session s(PcConfig{}, RealtimeHost::session_options(), stand_in());
  host.step(s);
  Pc& pc = s.pc();
  HostEvent pad = of_kind(HostEvent::Kind::pad);
  pad.pad_id = 7;
  pad.pad.left_x = 32767;
  pad.pad.south = true;
  services.events.push_back(pad);
  take(host, s, services);
  EXPECT_EQ(pc.joystick().measure(0, s.now()), stick_pad_high);
  EXPECT_TRUE(pc.joystick().read_live(2, s.now()));  // button B

  services.events.push_back(key(KeyName::left));
  take(host, s, services);
  EXPECT_EQ(pc.joystick().measure(0, s.now()), stick_key_low);

  HostEvent gone = of_kind(HostEvent::Kind::pad_gone);
  gone.pad_id = 7;
  services.events.push_back(key(KeyName::left, false));
  services.events.push_back(gone);
  take(host, s, services);
  EXPECT_EQ(pc.joystick().measure(0, s.now()), stick_centre);
  // The jump button is let go too, once its press has lasted long enough for the game.
  const Nanos pressed_until = s.now() + PressStretcher::min_press;
  step_until(host, s, [&] { return s.now() > pressed_until + 4 * ms; });
  EXPECT_FALSE(pc.joystick().read_live(2, s.now()));
  EXPECT_TRUE(pc.joystick().attached());

  // The D-pad's up and down step the menu (8 and 2), again and again while held; the stick's
  // Y is the analog stick's.
  while (!pc.keyboard().pop().empty()) {
  }
  HostEvent up = of_kind(HostEvent::Kind::pad);
  up.pad_id = 8;
  up.pad.dpad_up = true;
  services.events.push_back(up);
  take(host, s, services);
  EXPECT_EQ(pc.keyboard().pop(), "8");
  EXPECT_EQ(pc.keyboard().pop(), "");
  EXPECT_EQ(pc.joystick().measure(1, s.now()), stick_centre);
  // Held: after the delay it repeats at its rate (real time).
  const Nanos held_from = services.clock;
  step_until(host, s, [&] { return services.clock >= held_from + RealtimeHost::pad_repeat_delay + 10 * RealtimeHost::pad_repeat_interval; });
  int repeats = 0;
  while (pc.keyboard().pop() == "8") ++repeats;
  // (Each repeat is due a rate after the look at the events that gave the one before.)
  EXPECT_GE(repeats, 5);
  EXPECT_LE(repeats, 11);
  HostEvent let_go = of_kind(HostEvent::Kind::pad);
  let_go.pad_id = 8;
  services.events.push_back(let_go);
  take(host, s, services);
  while (!pc.keyboard().pop().empty()) {
  }
  const Nanos let_go_at = services.clock;
  step_until(host, s, [&] { return services.clock >= let_go_at + RealtimeHost::pad_repeat_delay; });
  EXPECT_EQ(pc.keyboard().pop(), "");

  // Without a joystick there is none at all, and Left Ctrl is Ctrl again.
  FakeServices other;
  RealtimeOptions none = paced();
  none.joystick = false;
  RealtimeHost bare(other, none);
  Session s2(PcConfig{}, RealtimeHost::session_options(), stand_in());
  HostEvent ctrl_q = key(KeyName::character, true, U'q');
  ctrl_q.stroke.mods.left_ctrl = true;
  other.events.push_back(key(KeyName::left_ctrl));
  other.events.push_back(ctrl_q);
  take(bare, s2, other);
  EXPECT_FALSE(s2.pc().joystick().attached());
  EXPECT_EQ(s2.pc().keyboard().pop(), "\x11");
}

// A pad player chooses and steers the host as a keyboard player does: Start is Space, the
// south button chooses where the game waits for a choice (and only jumps elsewhere), Back alone
// is Q, and Back held with a shoulder saves or loads, with no Q and no jump for it.
TEST(RealtimeHost, APadChoosesWithStartAndSouthAndBackMakesItsShortcuts) {
  bool on_menu = false;
  const auto menu = [&](Game& g) {
    if (on_menu) resume_point(g, {Routine::main_menu, ResumePoint::Where::menu_pass});
  };
  FakeServices services;
  RealtimeHost host(services, paced());
  Session s(PcConfig{}, RealtimeHost::session_options(), stand_in(menu));
  host.step(s);
  Pc& pc = s.pc();
  PadControls now;
  const auto change = [&](auto edit) {
    HostEvent e = of_kind(HostEvent::Kind::pad);
    e.pad_id = 3;
    e.pad_before = now;
    edit(now);
    e.pad = now;
    services.events.push_back(e);
    take(host, s, services);
  };
  const auto typed = [&pc] {
    std::string keys;
    for (std::string k = pc.keyboard().pop(); !k.empty(); k = pc.keyboard().pop()) keys += k == " " ? "_" : k;
    return keys;
  };

  change([](PadControls& c) { c.start = true; });
  change([](PadControls& c) { c.start = false; });
  EXPECT_EQ(typed(), "_");
  // In play the south button only jumps; on the menu it chooses too.
  change([](PadControls& c) { c.south = true; });
  change([](PadControls& c) { c.south = false; });
  EXPECT_EQ(typed(), "");
  on_menu = true;
  step_until(host, s, [&] { return s.timeline()->last_point().where == ResumePoint::Where::menu_pass; });
  change([](PadControls& c) { c.south = true; });
  EXPECT_TRUE(pc.joystick().read_live(2, s.now()));
  change([](PadControls& c) { c.south = false; });
  EXPECT_EQ(typed(), "_");

  // Back alone, let go: Q.
  change([](PadControls& c) { c.back = true; });
  EXPECT_EQ(typed(), "");
  change([](PadControls& c) { c.back = false; });
  EXPECT_EQ(typed(), "q");
  // Back with the right shoulder: saved, and neither a jump nor a Q.
  const Nanos jump_gone = s.now() + PressStretcher::min_press + 4 * ms;
  step_until(host, s, [&] { return s.now() > jump_gone; });
  change([](PadControls& c) { c.back = true; });
  change([](PadControls& c) { c.right_shoulder = true; });
  EXPECT_EQ(services.slots.count("quick"), 1u);
  EXPECT_FALSE(pc.joystick().read_live(2, s.now()));
  change([](PadControls& c) { c.right_shoulder = false; });
  change([](PadControls& c) { c.back = false; });
  EXPECT_EQ(typed(), "");
  // The guide button pauses, and pressed again goes on.
  change([](PadControls& c) { c.guide = true; });
  EXPECT_EQ(host.mode(), HostMode::paused);
  change([](PadControls& c) { c.guide = false; });
  change([](PadControls& c) { c.guide = true; });
  EXPECT_EQ(host.mode(), HostMode::playing);
  EXPECT_EQ(typed(), "");
}

TEST(RealtimeHost, RunsFlatOutToTheGamesFirstPictureShowsItAtOnceAndPacesFromThere) {
  // Start-up's black screen for 40 ms of machine time, then a picture.
  FakeServices services;
  RealtimeHost host(services, RealtimeOptions{});
  Session s(PcConfig{}, RealtimeHost::session_options(), stand_in([](Game& g) {
              if (g.pc.time().now() == 0) g.pc.set_mode(ScreenMode::graphics256);
              if (g.pc.time().now() >= 40 * ms && g.pc.screen().pixel(7, 9) == 0) {
                g.pc.screen().set_pixel(7, 9, 4);
                g.pc.screen().touch();
              }
            }));
  step_until(host, s, [&] { return host.mode() != HostMode::opening; });
  // No sleep and nothing shown before the picture, but the stick was told at once (the game
  // looks for one at start-up).
  EXPECT_TRUE(services.waits.empty());
  EXPECT_TRUE(s.pc().joystick().attached());
  // The first picture is shown whole as soon as a pass finds it, and machine time is due
  // from there on.
  ASSERT_EQ(services.shown.size(), 1u);
  EXPECT_TRUE(services.shown_whole[0]);
  EXPECT_GE(s.now(), 40 * ms);
  EXPECT_LE(s.now(), 40 * ms + RealtimeHost::sync_interval);
  const Nanos first = s.now();
  const Nanos shown_at = services.clock;
  host.step(s);
  EXPECT_TRUE(host.pacer().started());
  EXPECT_EQ(host.pacer().lead(first, shown_at), 0);
  // 30 ms more of machine time are held back to 30 ms of real time, less the lead.
  step_until(host, s, [&] { return s.now() >= first + 30 * ms; });
  EXPECT_GE(services.clock - shown_at, 30 * ms - Pacer::lead_limit - RealtimeHost::sync_interval);
  EXPECT_FALSE(services.waits.empty());

  // A screen that stays black is paced after a second of machine time all the same.
  FakeServices dark;
  RealtimeHost late(dark, RealtimeOptions{});
  Session s2(PcConfig{}, RealtimeHost::session_options(), stand_in());
  step_until(late, s2, [&] { return late.mode() != HostMode::opening; });
  EXPECT_GE(s2.now(), RealtimeHost::opening_limit);
  EXPECT_TRUE(dark.waits.empty());
  EXPECT_EQ(dark.shown.size(), 1u);
  late.step(s2);
  EXPECT_TRUE(late.pacer().started());
}

TEST(RealtimeHost, HoldsTheMachineBackAndShowsChangedRowsOncePerRefresh) {
  FakeServices services;
  RealtimeHost host(services, paced());
  Session s(PcConfig{}, RealtimeHost::session_options(), stand_in([](Game& g) {
              if (g.pc.time().now() == 0) g.pc.set_mode(ScreenMode::graphics256);
            }));
  host.step(s);
  ASSERT_EQ(services.shown.size(), 1u);  // the first picture, whole
  EXPECT_TRUE(services.shown_whole[0]);
  step_until(host, s, [&] { return s.now() >= 100 * ms; });
  const std::size_t before = services.shown.size();

  // Nothing changed: nothing is shown, however long the machine runs, and the host sleeps
  // about once a lead (each sleep ends at a refresh or when the lead is used up).
  services.waits.clear();
  step_until(host, s, [&] { return s.now() >= 1100 * ms; });
  EXPECT_EQ(services.shown.size(), before);
  EXPECT_GE(services.waits.size(), 1000u / 17);
  EXPECT_LE(services.waits.size(), 1000u / 14 + 2);

  // A row changes: it is shown at the next refresh, alone.
  s.pc().screen().set_pixel(3, 42, 9);
  s.pc().screen().touch();
  step_until(host, s, [&] { return services.shown.size() > before; });
  EXPECT_EQ(services.shown[before].first, 42);
  EXPECT_EQ(services.shown[before].last, 43);
  EXPECT_FALSE(services.shown_whole[before]);

  // A change that comes while the last picture is still up waits for the next refresh.
  const Nanos shown_at = services.clock;
  s.pc().screen().set_pixel(3, 60, 9);
  s.pc().screen().touch();
  step_until(host, s, [&] { return services.shown.size() > before + 1; });
  EXPECT_EQ(services.shown[before + 1].first, 60);
  EXPECT_GE(services.clock - shown_at, services.frame_period() - RealtimeHost::frame_slack);

  // A redraw asked for by the window shows the picture whole at the next turn.
  const std::size_t shown = services.shown.size();
  services.events.push_back(of_kind(HostEvent::Kind::redraw));
  step_until(host, s, [&] { return services.shown.size() > shown; });
  EXPECT_TRUE(services.shown_whole[shown]);

  // Machine time never runs more than a lead (and a pass's step) ahead of real time.
  for (int i = 0; i < 200; ++i) {
    host.step(s);
    EXPECT_LE(host.pacer().lead(s.now(), services.clock), Pacer::lead_limit + RealtimeHost::sync_interval);
  }
}

TEST(RealtimeHost, InStepWithRealTimeItWakesOnceARefreshAndKeysStillArriveWithinTheLead) {
  // A machine far faster than real time (2 ms of machine time cost 20 µs of real time) whose
  // picture changes every 4 ms of machine time, for 2 s: the host sleeps once a refresh, shows
  // one picture a refresh, asks for events only around its sleeps, and a key pressed at any
  // moment reaches the PC within the lead and one pass.
  FakeServices services;
  Recorded recording;
  RealtimeOptions options = paced();
  options.recorder = &recording;
  RealtimeHost host(services, options);
  Nanos next_cost = 0, next_change = 0;
  Session s(PcConfig{}, RealtimeHost::session_options(), stand_in([&](Game& g) {
              const Nanos t = g.pc.time().now();
              if (t == 0) g.pc.set_mode(ScreenMode::graphics256);
              if (t >= next_cost) {
                services.clock += 20'000;
                next_cost += 2 * ms;
              }
              if (t >= next_change) {
                g.pc.screen().set_pixel(5, 20, static_cast<std::uint8_t>((t / (4 * ms)) % 250 + 1));
                g.pc.screen().touch();
                next_change += 4 * ms;
              }
            }));
  host.step(s);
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
  const Nanos t0 = s.now();
  constexpr Nanos span = 2000 * ms;
  step_until(host, s, [&] { return s.now() >= t0 + span; });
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
  // Machine time crawls (a slow computer): 2 ms of it take 5 ms of real time.
  FakeServices services;
  services.turns = 25 * ms;
  RealtimeHost host(services, paced());
  Session s(PcConfig{}, RealtimeHost::session_options(), stand_in([&services](Game& g) {
              if (g.pc.time().now() % (2 * ms) == 0) services.clock += 5 * ms;
            }));
  step_until(host, s, [&] { return s.now() >= 40 * ms; });
  int turns = 0;
  for (Nanos w : services.waits) turns += w == 0;
  EXPECT_GE(turns, 3);
  EXPECT_LE(turns, 5);
}

TEST(RealtimeHost, SoundIsScheduledOnTheRealClockAndMutedWhenAsked) {
  // The stand-in's speaker: an entry at machine time 0 and one at 5 ms, handed over at 0.
  const auto speaker = [](Game& g) {
    if (g.pc.time().now() != 0) return;
    g.pc.host().sound({0, 10 * ms, 440.0});
    g.pc.host().sound({5 * ms, 10 * ms, 0.0});
    g.pc.host().sound({15 * ms, 0, 220.0});  // nothing to sound
  };
  FakeServices services;
  RealtimeHost host(services, paced());
  Session s(PcConfig{}, RealtimeHost::session_options(), stand_in(speaker));
  host.step(s);  // the clocks are paired at machine time 0, real time 1000 ms
  host.step(s);
  ASSERT_EQ(services.sounds.size(), 2u);
  EXPECT_EQ(services.sounds[0].start, 1000 * ms);
  EXPECT_EQ(services.sounds[1].start, 1005 * ms);

  FakeServices quiet;
  RealtimeOptions mute = paced();
  mute.mute = true;
  RealtimeHost muted(quiet, mute);
  Session s2(PcConfig{}, RealtimeHost::session_options(), stand_in(speaker));
  for (int i = 0; i < 5; ++i) muted.step(s2);
  EXPECT_TRUE(quiet.sounds.empty());
}

// A second after the last entry has sounded the speaker rests (its audio device stops); it is
// woken before the next entry is handed over, and that entry comes whole at its own time.
TEST(RealtimeHost, TheSpeakerRestsInASilenceAndWakesBeforeTheNextEntry) {
  bool first = false, second = false;
  const auto speaker = [&](Game& g) {
    const Nanos t = g.pc.time().now();
    if (!first) {
      first = true;
      g.pc.host().sound({t, 10 * ms, 440.0});
    }
    if (!second && t >= 3000 * ms) {
      second = true;
      g.pc.host().sound({t, 200 * ms, 880.0});
    }
  };
  FakeServices services;
  RealtimeHost host(services, paced());
  Session s(PcConfig{}, RealtimeHost::session_options(), stand_in(speaker));
  while (s.now() < 3300 * ms) host.step(s);
  ASSERT_EQ(services.sounds.size(), 2u);
  const SoundEntry& note = services.sounds[1];
  EXPECT_EQ(note.duration, 200 * ms);  // whole
  // At its machine time: 3 s of machine time after the first entry, on the real clock too.
  EXPECT_EQ(note.start - services.sounds[0].start, 3000 * ms);
  ASSERT_EQ(services.sound_rests.size(), 1u);
  const Nanos silent_from = services.sounds[0].start + services.sounds[0].duration;
  EXPECT_GE(services.sound_rests[0], silent_from + 1000 * ms);
  EXPECT_LE(services.sound_rests[0], silent_from + 1100 * ms);
  ASSERT_EQ(services.sound_wakes.size(), 1u);
  EXPECT_LE(services.sound_wakes[0], note.start);
  EXPECT_EQ(services.sounds_while_resting, 0);
  EXPECT_FALSE(services.sound_resting);

  // Paused while the note sounds, which is dropped: the speaker rests again a second later.
  HostEvent away = of_kind(HostEvent::Kind::focus_lost);
  away.pause = true;
  services.events.push_back(away);
  const Nanos paused_at = services.clock;
  while (services.clock < paused_at + 2000 * ms) host.step(s);
  EXPECT_EQ(host.mode(), HostMode::paused);
  ASSERT_EQ(services.sound_rests.size(), 2u);
  EXPECT_LE(services.sound_rests[1], paused_at + 1300 * ms);
}

TEST(RealtimeHost, TheHostsOwnKeysStepTheVolumeAndCaptureAndNeverReachTheGame) {
  FakeServices services;
  RealtimeOptions options = paced();
  options.volume = 50;
  RealtimeHost host(services, options);
  EXPECT_DOUBLE_EQ(services.gain, 50.0 / default_volume);
  Session s(PcConfig{}, RealtimeHost::session_options(), stand_in());
  host.step(s);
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
  for (const Step& step : steps) {
    HostEvent e = key(step.key);
    e.stroke.repeat = step.repeat;
    services.events.push_back(e);
    services.events.push_back(text("x"));  // the text a system may send with it is dropped too
    take(host, s, services);
    EXPECT_EQ(host.volume(), step.volume);
    EXPECT_EQ(host.muted(), step.muted);
    EXPECT_EQ(host.overlay().note(), step.note);
    EXPECT_DOUBLE_EQ(services.gain, step.muted ? 0.0 : step.volume / static_cast<double>(default_volume));
  }
  services.events.push_back(key(KeyName::f12));
  take(host, s, services);
  ASSERT_EQ(services.saved.size(), 1u);
  EXPECT_EQ(services.saved[0].width, s.pc().screen().snapshot().width);
  EXPECT_EQ(host.overlay().note(), "SAVED");
  EXPECT_EQ(s.pc().keyboard().size(), 0u);
  // The volume goes no lower than silent and no higher than full.
  for (int i = 0; i < 12; ++i) services.events.push_back(key(KeyName::f7));
  take(host, s, services);
  EXPECT_EQ(host.volume(), 0);
  for (int i = 0; i < 12; ++i) services.events.push_back(key(KeyName::f8));
  take(host, s, services);
  EXPECT_EQ(host.volume(), max_volume);
}

TEST(RealtimeHost, ClosingTheWindowRecordsTheEndAndEndsTheRun) {
  FakeServices services;
  Recorded recording;
  RealtimeOptions options = paced();
  options.recorder = &recording;
  RealtimeHost host(services, options);
  Session s(PcConfig{}, RealtimeHost::session_options(), stand_in());
  step_until(host, s, [&] { return s.now() >= 50 * ms; });
  services.events.push_back(of_kind(HostEvent::Kind::closed));
  EXPECT_EQ(host.run(s), 0);
  EXPECT_EQ(host.mode(), HostMode::ended);
  EXPECT_EQ(recording.events.back().kind, InputEvent::Kind::end);
  EXPECT_EQ(recording.events.back().at, s.now());
  EXPECT_TRUE(s.running());  // the program itself did not end
}

TEST(RealtimeHost, TheErrorStopWaitsForAKeyMadeAfterItAndTellsThePlayer) {
  struct Case {
    const char* what;
    HostEvent ending;
  };
  HostEvent pad = of_kind(HostEvent::Kind::pad);
  pad.pad.south = true;  // its south button went down
  const Case cases[] = {{"a key", key(KeyName::character, true, U'a')},
                        {"a click", of_kind(HostEvent::Kind::click)},
                        {"a pad button", pad},
                        {"the window closed", of_kind(HostEvent::Kind::closed)}};
  for (const Case& c : cases) {
    FakeServices services;
    RealtimeHost host(services, paced());
    // The stand-in stops with an error at 10 ms of machine time, in the 256-colour mode. A key
    // already waiting when the game stopped does not end the wait; a key's release, its repeat
    // and the full-screen key do not either.
    Nanos stopped = -1;
    Session s(PcConfig{}, RealtimeHost::session_options(), stand_in([&](Game& g) {
                if (g.pc.time().now() == 0) g.pc.set_mode(ScreenMode::graphics256);
                if (g.pc.time().now() < 10 * ms) return;
                stopped = services.clock;
                services.events.push_back(key(KeyName::character, true, U'x'));
                HostEvent repeat = key(KeyName::character, true, U'a');
                repeat.stroke.repeat = true;
                services.later.push_back({services.clock + 700 * ms, key(KeyName::character, false, U'x')});
                services.later.push_back({services.clock + 700 * ms, repeat});
                services.later.push_back({services.clock + 700 * ms, key(KeyName::f11)});
                services.later.push_back({services.clock + 1200 * ms, c.ending});
                throw IllegalFunctionCall{};
              }));
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(host.run(s), 1) << c.what;
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Illegal function call\n");
    EXPECT_GE(services.clock - stopped, 1200 * ms) << c.what;
    EXPECT_LT(services.clock - stopped, 2000 * ms) << c.what;
    EXPECT_EQ(services.fullscreen_toggles, 1) << c.what;
    ASSERT_EQ(services.statuses.size(), 2u);
    EXPECT_EQ(services.statuses[0], "The game stopped: Illegal function call. Press a key or click to go on.");
    EXPECT_EQ(services.statuses[1], "");
  }
  // Nobody there: the message stays up half a minute.
  FakeServices services;
  RealtimeHost host(services, paced());
  Nanos stopped = -1;
  Session s(PcConfig{}, RealtimeHost::session_options(), stand_in([&](Game& g) {
              if (g.pc.time().now() < 10 * ms) return;
              stopped = services.clock;
              throw IllegalFunctionCall{};
            }));
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(host.run(s), 1);
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(services.clock - stopped, RealtimeHost::error_wait);
}

TEST(RealtimeHost, ASaveTheStorageRefusesIsToldWhereThePlayerLooks) {
  struct Case {
    const char* what;
    bool terminal;
    const char* note;
    const char* status;  // on the line beside the picture, "" for none
  };
  const Case cases[] = {
      {"the window: the terminal has the reason", true, "NOT SAVED: SEE THE TERMINAL", ""},
      {"the page: no terminal, the reason beside the picture", false, "NOT SAVED",
       "Not saved: cannot save in slot quick: full."},
  };
  for (const Case& c : cases) {
    FakeServices services;
    services.terminal = c.terminal;
    services.store_refused = true;
    RealtimeHost host(services, RealtimeOptions{});
    Session s(PcConfig{}, RealtimeHost::session_options());  // the game: its resume points make keyframes
    step_until(host, s, [&] { return s.now() >= 6 * MachineTime::second; });
    services.events.push_back(key(KeyName::f5));
    ::testing::internal::CaptureStderr();
    take(host, s, services);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "qolt: cannot save in slot quick: full\n") << c.what;
    EXPECT_EQ(host.overlay().note(), c.note) << c.what;
    EXPECT_EQ(services.statuses.empty() ? "" : services.statuses.back(), std::string(c.status)) << c.what;
  }
}

}  // namespace
}  // namespace qolt
