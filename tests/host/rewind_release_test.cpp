// Rewinding lets go however the player lets go of it, and after a rewind or a load the PC is
// told the stick the player holds now, not the one of the moment gone back to. The whole game
// in the real-time host, on made-up services with a virtual clock.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "host/realtime_host.hpp"
#include "support/fake_services.hpp"

namespace qolt::testing {
namespace {

constexpr Nanos second = MachineTime::second;

struct Rig {
  FakeServices services;
  RealtimeHost host{services, RealtimeOptions{}};
  qolt::Session session{PcConfig{}, RealtimeHost::session_options()};

  void until(const std::function<bool()>& done, int limit = 200'000) {
    for (int i = 0; i < limit && !done(); ++i) host.step(session);
    ASSERT_TRUE(done()) << "not within " << limit << " passes; mode " << host_mode_name(host.mode());
  }
  void take(HostEvent e) {
    services.events.push_back(std::move(e));
    until([&] { return services.events.empty(); });
  }
  // Into the menu with the stick plugged in, past several keyframes.
  void to_menu() {
    until([&] { return session.now() >= 8 * second; });
  }
};

HostEvent pad_with(int id, bool left_shoulder) {
  HostEvent e = of_kind(HostEvent::Kind::pad);
  e.pad_id = id;
  e.pad.left_shoulder = left_shoulder;
  return e;
}

TEST(RewindRelease, EachWayOfLettingGoEndsTheRewindAndPlayGoesOnFromThePictureShown) {
  struct Case {
    const char* what;
    HostEvent start;
    HostEvent let_go;
    HostMode after;
  };
  HostEvent away = of_kind(HostEvent::Kind::focus_lost);
  HostEvent away_pausing = away;
  away_pausing.pause = true;
  HostEvent gone = of_kind(HostEvent::Kind::pad_gone);
  gone.pad_id = 3;
  const Case cases[] = {
      {"the key let go", key(KeyName::backspace), key(KeyName::backspace, false), HostMode::playing},
      {"the focus lost", key(KeyName::backspace), away, HostMode::playing},
      {"the focus lost, pausing", key(KeyName::backspace), away_pausing, HostMode::paused},
      {"the pad's shoulder let go", pad_with(3, true), pad_with(3, false), HostMode::playing},
      {"the pad unplugged", pad_with(3, true), gone, HostMode::playing},
      {"another pad's shoulder let go: still held", pad_with(3, true), pad_with(4, false), HostMode::rewinding},
      {"the window closed", key(KeyName::backspace), of_kind(HostEvent::Kind::closed), HostMode::ended},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rig r;
    r.to_menu();
    const Nanos before = r.session.now();
    r.take(c.start);
    r.until([&] { return r.host.mode() == HostMode::rewinding; });
    r.until([&] { return r.session.now() < before - second; });  // some steps back
    const Nanos reached = r.session.now();
    r.take(c.let_go);
    // The rewind ends at the next step's look (a third of a tenth of a second of real time).
    const Nanos real = r.services.clock;
    r.until([&] { return r.host.mode() != HostMode::rewinding || r.services.clock > real + second; });
    // A pause asked for while the picture ran backwards comes as play goes on.
    if (c.after == HostMode::paused) r.until([&] { return r.host.mode() != HostMode::playing; }, 3);
    EXPECT_EQ(host_mode_name(r.host.mode()), std::string(host_mode_name(c.after)));
    if (c.after == HostMode::playing) {
      EXPECT_LE(r.session.now(), reached + 2 * RealtimeHost::rewind_step_period);
      // Play goes on from there, in step with real time.
      const Nanos from = r.session.now();
      r.until([&] { return r.session.now() >= from + second; });
      EXPECT_EQ(r.host.mode(), HostMode::playing);
    }
  }
}

TEST(RewindRelease, AfterARewindOrALoadThePcIsToldTheStickHeldNow) {
  // Right held through a rewind to a moment when it was not: play goes on with it held.
  {
    Rig r;
    r.to_menu();
    const Nanos centred_at = r.session.now();
    r.take(key(KeyName::right));
    r.until([&] { return r.session.now() >= centred_at + 2 * second; });
    EXPECT_EQ(r.session.pc().joystick().measure(0, r.session.now()), stick_key_high);
    r.take(key(KeyName::backspace));
    r.until([&] { return r.session.now() < centred_at; });
    // Gone back before the press: the PC's stick is the one of that moment.
    EXPECT_EQ(r.session.pc().joystick().measure(0, r.session.now()), stick_centre);
    r.take(key(KeyName::backspace, false));
    r.until([&] { return r.host.mode() == HostMode::playing; });
    r.host.step(r.session);
    EXPECT_EQ(r.session.pc().joystick().measure(0, r.session.now()), stick_key_high);
  }
  // Saved with the stick centred, loaded with Right held: the PC reads Right from the load on.
  {
    Rig r;
    r.to_menu();
    r.take(key(KeyName::f5));
    r.take(key(KeyName::f5, false));
    const Nanos saved_at = r.session.now();
    r.take(key(KeyName::right));
    r.until([&] { return r.session.now() >= saved_at + second; });
    r.take(key(KeyName::f9));
    EXPECT_LT(r.session.now(), saved_at + second / 10);  // back at the saved moment
    r.host.step(r.session);
    EXPECT_EQ(r.session.pc().joystick().measure(0, r.session.now()), stick_key_high);
  }
}

}  // namespace
}  // namespace qolt::testing
