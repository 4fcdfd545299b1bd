// The player's devices misbehaving while the whole program runs in the window (under SDL's
// dummy video and audio drivers, with SDL's virtual gamepad): a gamepad pulled out in the middle
// of a jump, and a key held down for minutes while the game reads no keys.
#if QOLT_HAVE_SDL
#include <gtest/gtest.h>

#include <SDL.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/sdl_events.hpp"
#include "game/game.hpp"
#include "support/window_host.hpp"
#include "host/stick.hpp"
#include "platform/input.hpp"
#include "platform/pc.hpp"

namespace qolt {
namespace {

using testing::push_key;
using testing::push_text;
using testing::type_key;

constexpr Nanos ms = 1'000'000;
constexpr Nanos second = MachineTime::second;

void push_quit() {
  SDL_Event e{};
  e.type = SDL_QUIT;
  ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
}

std::unique_ptr<testing::WindowHost> open_window() {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  std::string error;
  std::unique_ptr<testing::WindowHost> host = testing::WindowHost::open(SdlOptions{}, &error);
  EXPECT_TRUE(host) << error;
  return host;
}

// A second before midnight: the clock's turn cuts the title's last two-second pause short, so
// the menu comes about 1.6 s in. The reference machine's speed.
PcConfig short_title() {
  PcConfig config;
  config.start_time_of_day = MachineTime::day - 1 * second;
  config.speed = 1.0;
  return config;
}

// Plays the session in the window: before each pass of the window host's loop it makes the
// player's input (SDL events, the virtual gamepad), so the window host takes it in as it would
// the system's; after the pass it can look at what the host handed the PC.
class Player final : private TracePointObserver {
 public:
  explicit Player(testing::WindowHost& window) : window_(window) {}

  std::function<void(Nanos)> before_pass;
  std::function<void(Nanos)> after_pass;
  std::function<void()> at_trace_point_do;  // the start of a world update
  Nanos give_up_at = 40 * second;

  int run(Session& session) {
    session.set_trace_observer(this);
    RealtimeHost& host = window_.host();
    while (host.mode() != HostMode::ended) {
      const Nanos now = session.now();
      // A session that lost its way still ends.
      if (now > give_up_at && !gave_up_) {
        gave_up_ = true;
        ADD_FAILURE() << "the session did not reach its end";
        push_quit();
      }
      if (host.mode() == HostMode::error_stop && !told_error_) {
        told_error_ = true;
        ADD_FAILURE() << "error stop: " << session.error_message();
        push_quit();
      }
      if (before_pass) before_pass(now);
      host.step(session);
      if (after_pass) after_pass(session.now());
    }
    session.set_trace_observer(nullptr);
    return host.exit_status();
  }

 private:
  bool at_trace_point(const Game&) override {
    if (at_trace_point_do) at_trace_point_do();
    return true;
  }

  testing::WindowHost& window_;
  bool gave_up_ = false;
  bool told_error_ = false;
};

// World updates of the program's start: the menu's first, the one as game A or B is chosen,
// the phase's start, and the first of play (after the phase tune).
constexpr std::uint64_t menu_update = 1;
constexpr std::uint64_t phase_update = 3;
constexpr std::uint64_t play_update = 4;

TEST(SdlHostFaults, AGamepadUnpluggedDuringAJumpReadsCentredAndTheGameGoesOn) {
  std::unique_ptr<testing::WindowHost> window = open_window();
  ASSERT_TRUE(window);
  Player player(*window);
  Session session(short_title(), RealtimeHost::session_options());
  Pc& pc = session.pc();
  const Game& game = session.game();

  // The game's own readings at every world update.
  struct Sample {
    Nanos t;
    float x, y, stick_x, button_b;
  };
  std::vector<Sample> samples;
  Nanos menu_at = -1, play_at = -1, landed_at = -1;
  std::size_t released = 0;  // samples taken before the host let go of the pad
  std::size_t landed = 0;    // samples taken before the figure was back on the floor
  SDL_Joystick* pad = nullptr;
  int pad_index = -1;
  bool space_typed = false, pushed = false, unplugged = false, release_seen = false, quit_sent = false;
  Nanos unplugged_at = -1, pushed_at = -1, press_seen_at = -1;
  bool buttons_checked = false;

  player.at_trace_point_do = [&] {
    const GameState& s = game.s;
    const Nanos t = pc.time().now();
    if (game.world_updates == menu_update) menu_at = t;
    if (game.world_updates == play_update) play_at = t;
    if (release_seen && landed_at < 0 && s.player_y == 153) {
      landed_at = t;
      landed = samples.size();
    }
    samples.push_back({t, s.player_x, s.player_y, s.stick_x, s.button_b});
  };
  player.before_pass = [&](Nanos now) {
    if (pad_index < 0 && !unplugged && now >= 20 * ms) {
      testing::attach_virtual_pad(pad_index, pad);
    }
    if (menu_at >= 0 && !space_typed && now >= menu_at + 100 * ms) {
      type_key(SDLK_SPACE, SDL_SCANCODE_SPACE, " ");  // game A
      space_typed = true;
    }
    if (play_at >= 0 && pad && !pushed && now >= play_at + 300 * ms) {
      // Stick fully right and the south button (jump) held: the figure walks a little and jumps.
      SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, 32767);
      SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_A, 1);
      pushed = true;
      pushed_at = now;
    }
    if (pushed && !unplugged && game.s.player_y < 140) {
      // In the air, with the stick still pushed and the button still held: pulled out.
      EXPECT_EQ(window->stick().x(), stick_pad_high);
      EXPECT_TRUE(window->stick().button(1));
      EXPECT_TRUE(pc.joystick().button_down(1));
      SDL_JoystickClose(pad);
      pad = nullptr;
      SDL_JoystickDetachVirtual(pad_index);
      pad_index = -1;
      unplugged = true;
      unplugged_at = now;
    }
    if (landed_at >= 0 && !quit_sent && now >= landed_at + 2500 * ms) {
      push_quit();
      quit_sent = true;
    }
  };
  player.after_pass = [&](Nanos now) {
    constexpr Nanos burst = Pacer::lead_limit + RealtimeHost::pump_interval + RealtimeHost::sync_interval;
    // The press counts from the pass that took it in (on a loaded machine the pad's event may
    // come a few passes after the test made it).
    if (pushed && press_seen_at < 0 && window->stick().button(1)) press_seen_at = now;
    if (release_seen && !buttons_checked && press_seen_at >= 0 && now >= press_seen_at + burst + PressStretcher::min_press) {
      // The PC's buttons go up as soon as the press has lasted long enough for the game.
      buttons_checked = true;
      EXPECT_FALSE(pc.joystick().button_down(0));
      EXPECT_FALSE(pc.joystick().button_down(1));
    }
    if (!unplugged || release_seen || window->stick().button(1)) return;
    // The pass that took in the unplugging, within one burst of the machine ahead of real
    // time: everything the pad held is let go, and the PC still has its joystick (the
    // keyboard stick), centred.
    release_seen = true;
    EXPECT_LE(now - unplugged_at, Pacer::lead_limit + RealtimeHost::pump_interval + RealtimeHost::sync_interval);
    released = samples.size();
    EXPECT_EQ(window->stick().x(), stick_centre);
    EXPECT_EQ(window->stick().y(), stick_centre);
    EXPECT_FALSE(window->stick().button(0));
    EXPECT_FALSE(window->stick().button(1));
    EXPECT_TRUE(pc.joystick().attached());
  };

  EXPECT_EQ(player.run(session), 0);
  if (pad) SDL_JoystickClose(pad);
  if (pad_index >= 0) SDL_JoystickDetachVirtual(pad_index);
  ASSERT_TRUE(pushed) << "play never started";
  ASSERT_TRUE(release_seen) << "the figure never got above y 140";
  ASSERT_GE(landed_at, 0) << "the jump never came back down to the floor";
  EXPECT_TRUE(buttons_checked);
  EXPECT_TRUE(quit_sent);

  // The game saw the pushed stick before the pad was pulled out, and steered by it.
  const auto pushed_reading = std::find_if(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(released),
                                           [](const Sample& s) { return s.stick_x == stick_pad_high; });
  EXPECT_NE(pushed_reading, samples.begin() + static_cast<std::ptrdiff_t>(released)) << "the game never read the pushed stick";
  EXPECT_GT(samples[released].x, 40.0f);
  // From the second world update after it on (the first may show a reading taken just before),
  // every stick reading is the centre.
  for (std::size_t i = released + 1; i < samples.size(); ++i) {
    ASSERT_EQ(samples[i].stick_x, stick_centre) << "world update " << i + 1;
  }
  // The jump ran its course to the floor; then the figure stands still where it landed: no
  // further jump from a button left held, no walk from a stick left pushed.
  const float landed_x = samples[landed].x;
  for (std::size_t i = landed; i < samples.size(); ++i) {
    ASSERT_EQ(samples[i].y, 153.0f) << "world update " << i + 1;
    ASSERT_EQ(samples[i].x, landed_x) << "world update " << i + 1;
  }
  // The press made before the unplugging is read once from its latch; from then on button B
  // reads up.
  for (std::size_t i = landed + 3; i < samples.size(); ++i) {
    ASSERT_EQ(samples[i].button_b, 0.0f) << "world update " << i + 1;
  }
  // Play went on for seconds after the landing.
  EXPECT_GE(samples.back().t - landed_at, 2 * second);
  EXPECT_GT(samples.size() - landed, 50u);
  EXPECT_EQ(game.s.phase, 1.0f);
}

// The bytes the heap has handed out and not had back; -1 where the C library does not say.
long long heap_in_use() {
#if defined(__GLIBC__) && (__GLIBC__ > 2 || __GLIBC_MINOR__ >= 33)
  const struct mallinfo2 m = mallinfo2();
  return static_cast<long long>(m.uordblks + m.hblkhd);
#else
  return -1;
#endif
}

TEST(SdlHostFaults, AKeyHeldDownForMinutesKeepsTheKeyBufferBounded) {
  std::unique_ptr<testing::WindowHost> window = open_window();
  ASSERT_TRUE(window);
  Player player(*window);
  // No keyframes: what the host itself keeps is measured (the rewind history keeps every input
  // for as long as it reaches back, by design).
  Session session(short_title(), SessionOptions{});
  Pc& pc = session.pc();
  const Game& game = session.game();

  // "8" held through the opening animation, which reads no keys: its press, then five
  // minutes of the system's key repeat at 30 a second, each repeat with its text, many to a
  // pass of the host's loop.
  constexpr int repeats = 5 * 60 * 30;
  constexpr int repeats_per_pass = 100;
  int sent = 0;
  bool pressed = false, released = false, space_typed = false, quit_sent = false;
  bool menu_came_early = false, grew_in_menu = false;
  int most_waiting = 0;  // key and text events left in SDL's queue after a pass
  std::size_t most_keys = 0;
  std::size_t keys_at_menu = 0, keys_before = 0;
  long long heap_early = -1, heap_late = -1;

  player.at_trace_point_do = [&] {
    if (game.world_updates == menu_update) keys_at_menu = keys_before = pc.keyboard().size();
    if (game.world_updates == phase_update && !quit_sent) {
      push_quit();  // game B has begun: the program went on as ever
      quit_sent = true;
    }
  };
  player.before_pass = [&](Nanos now) {
    if (!pressed && now >= 50 * ms) {
      push_key(SDL_KEYDOWN, SDLK_8, SDL_SCANCODE_8);
      push_text("8");
      pressed = true;
    } else if (pressed && sent < repeats) {
      if (game.world_updates != 0) menu_came_early = true;
      for (int i = 0; i < repeats_per_pass && sent < repeats; ++i, ++sent) {
        push_key(SDL_KEYDOWN, SDLK_8, SDL_SCANCODE_8, 0, true);
        push_text("8");
      }
    } else if (sent == repeats && !released) {
      push_key(SDL_KEYUP, SDLK_8, SDL_SCANCODE_8);
      released = true;
    }
    // On the menu, once it has read every key the buffer kept: choose.
    if (game.world_updates == menu_update && !space_typed && pc.keyboard().size() == 0) {
      type_key(SDLK_SPACE, SDL_SCANCODE_SPACE, " ");
      space_typed = true;
    }
  };
  player.after_pass = [&](Nanos) {
    // SDL's queue does not fill up: the host takes in what waits whenever real time has moved
    // on, so at most the events of a few passes of the loop wait there.
    static SDL_Event waiting[65536];
    most_waiting = std::max(most_waiting, SDL_PeepEvents(waiting, 65536, SDL_PEEKEVENT, SDL_KEYDOWN, SDL_TEXTINPUT));
    const std::size_t keys = pc.keyboard().size();
    most_keys = std::max(most_keys, keys);
    if (game.world_updates == menu_update && !space_typed) {
      if (keys > keys_before) grew_in_menu = true;
      keys_before = keys;
    }
    if (sent >= 1000 && heap_early < 0) heap_early = heap_in_use();
    if (sent == repeats && heap_late < 0) heap_late = heap_in_use();
  };

  EXPECT_EQ(player.run(session), 0);
  ASSERT_EQ(sent, repeats);
  EXPECT_FALSE(menu_came_early) << "the menu came before the key was let go";
  EXPECT_TRUE(released);
  EXPECT_TRUE(space_typed);
  EXPECT_TRUE(quit_sent);

  constexpr Nanos burst = Pacer::lead_limit + RealtimeHost::pump_interval;
  EXPECT_LE(most_waiting, 2 * repeats_per_pass * (burst / RealtimeHost::sync_interval + 2));
  EXPECT_EQ(most_keys, KeyBuffer::capacity);  // filled, and never beyond
  EXPECT_EQ(keys_at_menu, KeyBuffer::capacity);
  EXPECT_FALSE(grew_in_menu) << "keys kept coming after the key was let go";
  // The host keeps nothing per key: 8,000 more repeats leave the heap where it was, but for
  // SDL's own pool of queue entries, which grows once to the largest burst (a few hundred
  // events of some 120 bytes). A dozen bytes kept per repeat would pass this.
  if (heap_early >= 0) {
    EXPECT_LT(heap_late - heap_early, 96 * 1024) << heap_early << " -> " << heap_late;
  }

  // The menu read the fifteen 8s as it reads any: each moves the cursor up a place round its
  // four (GAME A, QUIT, OPTIONS, GAME B), three times round and three places on, to GAME B;
  // space started it.
  EXPECT_EQ(game.s.menu_choice, 1.0f);
  EXPECT_EQ(game.s.phase, 1.0f);
}

}  // namespace
}  // namespace qolt
#endif
