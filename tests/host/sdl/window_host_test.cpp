// The window host: keys as the window sees them, the speaker's samples, and the host under
// SDL's dummy video and audio drivers (the picture shown, keys and pads handed over, the window
// closed, no display, no audio device, the error stop).
#if QOLT_HAVE_SDL
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "host/picture.hpp"
#include "host/sdl/host_clock.hpp"
#include "host/sdl/sdl_keys.hpp"
#include "host/sdl/square_synth.hpp"
#include "platform/errors.hpp"
#include "platform/pc.hpp"
#include "support/png_read.hpp"
#include "support/sdl_events.hpp"
#include "support/temp_dir.hpp"
#include "support/stand_in_program.hpp"
#include "support/test_host.hpp"
#include "support/window_host.hpp"

namespace qolt {
namespace {

using testing::push_key;
using testing::push_text;
using testing::WindowHost;

constexpr Nanos ms = 1'000'000;

std::string scan(int code) { return std::string{'\0', static_cast<char>(code)}; }

// --- Keys ---

// What a press of `key` with modifiers `mod` gives the key buffer, as the window sees it.
KeyPress press(SDL_Keycode key, Uint16 mod, bool stick) {
  SDL_KeyboardEvent e{};
  e.type = SDL_KEYDOWN;
  e.keysym.sym = key;
  e.keysym.scancode = SDL_GetScancodeFromKey(key);
  e.keysym.mod = mod;
  return key_for_stroke(stroke_for_sdl_key(e), stick);
}

TEST(SdlKeys, KeysWithoutCharactersGiveNulAndTheirScanCode) {
  struct Case {
    SDL_Keycode key;
    Uint16 mod;
    std::string expected;
  };
  const Case cases[] = {
      {SDLK_UP, 0, scan(0x48)},          {SDLK_DOWN, 0, scan(0x50)},
      {SDLK_LEFT, 0, scan(0x4B)},        {SDLK_RIGHT, 0, scan(0x4D)},
      {SDLK_HOME, 0, scan(0x47)},        {SDLK_END, 0, scan(0x4F)},
      {SDLK_PAGEUP, 0, scan(0x49)},      {SDLK_PAGEDOWN, 0, scan(0x51)},
      {SDLK_INSERT, 0, scan(0x52)},      {SDLK_DELETE, 0, scan(0x53)},
      {SDLK_F1, 0, scan(0x3B)},          {SDLK_F5, 0, scan(0x3F)},
      {SDLK_F10, 0, scan(0x44)},         {SDLK_F1, KMOD_LSHIFT, scan(0x54)},
      {SDLK_F10, KMOD_RCTRL, scan(0x67)}, {SDLK_LEFT, KMOD_RCTRL, scan(0x73)},
      {SDLK_RETURN, 0, "\r"},            {SDLK_KP_ENTER, 0, "\r"},
      {SDLK_ESCAPE, 0, "\x1b"},          {SDLK_BACKSPACE, 0, "\b"},
      {SDLK_TAB, 0, "\t"},               {SDLK_TAB, KMOD_LSHIFT, scan(0x0F)},
      // Keypad with Num Lock off (or Shift with it on): the cursor keys it doubles as.
      {SDLK_KP_8, 0, scan(0x48)},        {SDLK_KP_4, 0, scan(0x4B)},
      {SDLK_KP_8, KMOD_NUM | KMOD_LSHIFT, scan(0x48)},
      {SDLK_KP_PERIOD, 0, scan(0x53)},   {SDLK_KP_5, 0, ""},
  };
  for (const Case& c : cases) {
    const KeyPress p = press(c.key, c.mod, true);
    EXPECT_EQ(p.key, c.expected) << SDL_GetKeyName(c.key) << " mod " << c.mod;
    EXPECT_TRUE(p.swallow_text) << SDL_GetKeyName(c.key);
  }
}

TEST(SdlKeys, CharacterKeysComeFromTheTextEventExceptWithCtrlAltOrTheStickButtons) {
  struct Case {
    SDL_Keycode key;
    Uint16 mod;
    bool stick;  // Left Ctrl and Left Alt are the keyboard stick's buttons
    std::string expected;
    bool swallow;
  };
  const Case cases[] = {
      // Plain keys, Shift, keypad digits with Num Lock: the text event brings the character
      // (with the layout's own shifted characters).
      {SDLK_q, 0, true, "", false},
      {SDLK_8, KMOD_LSHIFT, true, "", false},
      {SDLK_SPACE, 0, true, "", false},
      {SDLK_KP_6, KMOD_NUM, true, "", false},
      // Holding a stick button (run / jump) keeps keys plain: steering with 4 and 6 in the air.
      {SDLK_6, KMOD_LCTRL, true, "6", true},
      {SDLK_4, KMOD_LALT, true, "4", true},
      {SDLK_q, KMOD_LALT | KMOD_LSHIFT, true, "Q", true},
      {SDLK_q, KMOD_LCTRL | KMOD_CAPS, true, "Q", true},
      {SDLK_KP_6, KMOD_LCTRL | KMOD_NUM, true, "6", true},
      // Without the keyboard stick, and Right Ctrl / Right Alt always: the PC's combinations.
      {SDLK_q, KMOD_LCTRL, false, "\x11", true},
      {SDLK_q, KMOD_RCTRL, true, "\x11", true},
      {SDLK_6, KMOD_RCTRL, true, "\x1e", true},
      {SDLK_q, KMOD_RALT, true, scan(0x10), true},
      {SDLK_1, KMOD_LALT, false, scan(0x78), true},
      {SDLK_0, KMOD_RALT, true, scan(0x81), true},
      // AltGr types characters: they come with the text event.
      {SDLK_q, KMOD_MODE, true, "", false},
      {SDLK_q, KMOD_RALT | KMOD_LCTRL, true, "", false},
      // Modifier keys alone give nothing.
      {SDLK_LSHIFT, KMOD_LSHIFT, true, "", false},
      {SDLK_LCTRL, KMOD_LCTRL, true, "", false},
  };
  for (const Case& c : cases) {
    const KeyPress p = press(c.key, c.mod, c.stick);
    EXPECT_EQ(p.key, c.expected) << SDL_GetKeyName(c.key) << " mod " << c.mod << " stick " << c.stick;
    EXPECT_EQ(p.swallow_text, c.swallow) << SDL_GetKeyName(c.key) << " mod " << c.mod;
  }
}

// --- The speaker's samples ---

constexpr int rate = 44'100;
constexpr double step = 1e9 / rate;

std::vector<float> render(SquareSynth& synth, double from_ns, int n) {
  std::vector<float> out(static_cast<std::size_t>(n));
  synth.render(out.data(), n, from_ns, step);
  return out;
}

float peak(const std::vector<float>& v, std::size_t from, std::size_t to) {
  float m = 0;
  for (std::size_t i = from; i < to && i < v.size(); ++i) m = std::max(m, std::abs(v[i]));
  return m;
}

TEST(SdlSound, TonesAreSquareWavesAtAComfortableLevelWithSoftEdges) {
  SquareSynth synth(rate);
  synth.add({10 * ms, 100 * ms, 441.0});
  synth.add({110 * ms, 50 * ms, 0.0});  // a silence
  const auto v = render(synth, 0, rate / 5);  // 200 ms
  const auto at = [](Nanos t) { return static_cast<std::size_t>(static_cast<double>(t) / step); };
  EXPECT_EQ(peak(v, 0, at(10 * ms)), 0.0f);  // before the tone: silent
  // No click at the start: the level grows over a millisecond or two.
  EXPECT_LT(std::abs(v[at(10 * ms) + 1]), 0.1f * SquareSynth::volume);
  EXPECT_NEAR(peak(v, at(13 * ms), at(110 * ms)), SquareSynth::volume, 0.03);
  EXPECT_GE(SquareSynth::volume, 0.18f);
  EXPECT_LE(SquareSynth::volume, 0.27f);
  // 441 Hz: 441 cycles a second, two sign changes each.
  int changes = 0;
  for (std::size_t i = at(20 * ms); i < at(100 * ms); ++i) changes += (v[i] > 0) != (v[i + 1] > 0);
  EXPECT_NEAR(changes, 2 * 441 * 80 / 1000, 2);
  // No click at the end either, and a true silence after it.
  EXPECT_LT(std::abs(v[at(110 * ms) + 80]), 0.05f * SquareSynth::volume);
  EXPECT_EQ(peak(v, at(113 * ms), v.size()), 0.0f);
  EXPECT_TRUE(synth.quiet());
}

TEST(SdlSound, JoinedTonesDoNotDipAndPassedEntriesAreTrimmed) {
  SquareSynth synth(rate);
  synth.add({0, 50 * ms, 392.0});
  synth.add({50 * ms, 50 * ms, 294.0});
  auto v = render(synth, 0, rate / 10);
  // Around the join the wave goes on at full level.
  const auto join = static_cast<std::size_t>(50e6 / step);
  float quietest_cycle = 1.0f;
  for (std::size_t i = join - 200; i < join + 200; i += 50) quietest_cycle = std::min(quietest_cycle, peak(v, i, i + 160));
  EXPECT_GT(quietest_cycle, 0.9f * SquareSynth::volume);

  // Entries that ended before the sound gets to them are dropped; one under way sounds on.
  SquareSynth late(rate);
  late.add({0, 20 * ms, 500.0});
  late.add({20 * ms, 100 * ms, 600.0});
  v = render(late, 60.0 * ms, rate / 100);
  EXPECT_EQ(late.pending(), 1u);
  EXPECT_GT(peak(v, 200, v.size()), 0.9f * SquareSynth::volume);
  v = render(late, 200.0 * ms, 10);
  EXPECT_EQ(late.pending(), 0u);
}

// --- The host under SDL's dummy drivers ---

struct DummyDrivers {
  explicit DummyDrivers(const char* video = "dummy", const char* audio = "dummy") {
    setenv("SDL_VIDEODRIVER", video, 1);
    setenv("SDL_AUDIODRIVER", audio, 1);
  }
};

// Passes of the host until machine time reaches `t`, once real time has moved on: the host
// takes in events only then (within one burst of the machine, running far ahead of real time,
// nothing new can have come).
void run_later(WindowHost& host, Session& s, Nanos t) {
  std::this_thread::sleep_for(std::chrono::nanoseconds(2 * RealtimeHost::pump_interval));
  host.run_to(s, std::max(t, s.now() + 1));
}

// A session running the stand-in program (no picture of its own), for the host's sake.
std::unique_ptr<Session> bare_session(std::function<void(Game&)> work = {}) {
  return std::make_unique<Session>(PcConfig{}, RealtimeHost::session_options(), testing::stand_in(std::move(work)));
}

// The window host with its gamepads and audio device started (the window starts them once the
// game's first picture is up), paced from the first pass: these PCs draw no picture of their own.
std::unique_ptr<WindowHost> open_host(SdlOptions options = {}) {
  std::string error;
  auto host = WindowHost::open(options, &error, true);
  EXPECT_TRUE(host) << error;
  if (host) host->services().start_devices_now();
  return host;
}

TEST(SdlHostDummy, WindowIsTheScaledFrameAndFitsTheDisplay) {
  struct Case {
    int scale;
    bool aspect;
    int w, h;  // the window (the dummy display is 1024x768)
  };
  const Case cases[] = {{3, true, 960, 720}, {3, false, 960, 600}, {2, true, 640, 480}, {1, false, 320, 200},
                        {10, true, 960, 720}};
  for (const Case& c : cases) {
    DummyDrivers drivers;
    SdlOptions options;
    options.scale = c.scale;
    options.aspect = c.aspect;
    ::testing::internal::CaptureStderr();
    auto host = open_host(options);
    const std::string said = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(host);
    int w = 0, h = 0;
    SDL_GetWindowSize(host->window().sdl_window(), &w, &h);
    EXPECT_EQ(w, c.w) << c.scale;
    EXPECT_EQ(h, c.h) << c.scale;
    EXPECT_STREQ(SDL_GetWindowTitle(host->window().sdl_window()), "QOLT");
    EXPECT_TRUE(SDL_GetWindowFlags(host->window().sdl_window()) & SDL_WINDOW_RESIZABLE);
    EXPECT_EQ(said.find("does not fit") != std::string::npos, c.scale == 10) << said;
  }
}

TEST(SdlHostDummy, ShowsTheScreenThroughThePaletteAndFollowsItsChanges) {
  DummyDrivers drivers;
  auto host = open_host();
  ASSERT_TRUE(host);
  ASSERT_TRUE(host->window().scales_on_cpu());  // the dummy display has no graphics card
  testing::QuietHost quiet;
  Pc pc(quiet, PcConfig{});
  pc.set_mode(ScreenMode::graphics256);
  Screen& screen = pc.screen();
  screen.set_pixel(10, 20, 4);
  screen.set_pixel(300, 190, 15);
  screen.touch();
  pc.set_palette(4, (1 << 16) | (32 << 8) | 63);  // red 63, green 32, blue 1
  // The colour a screen pixel shows in the window: the middle of its block, at 3x and 3.6x.
  const auto shown = [&](int x, int y) {
    SDL_Surface* s = SDL_GetWindowSurface(host->window().sdl_window());
    const int wx = x * 3 + 1;
    const int wy = static_cast<int>((y + 0.5) * 3.6);
    Uint8 r, g, b;
    SDL_GetRGB(static_cast<const Uint32*>(s->pixels)[wy * (s->pitch / 4) + wx], s->format, &r, &g, &b);
    return (r << 16) | (g << 8) | b;
  };
  Picture picture(PixelOrder::xrgb);
  ASSERT_TRUE(host->window().present(picture, picture.update(screen), true));
  EXPECT_EQ(shown(10, 20), (255 << 16) | (130 << 8) | 4);  // 6-bit levels to 8: (v << 2) | (v >> 4)
  EXPECT_EQ(shown(300, 190), 0xFFFFFF);
  EXPECT_EQ(shown(11, 20), 0);
  pc.set_palette(4, 63 << 8);  // a palette change alone: only the row that shows colour 4 is drawn
  const RowBand changed = picture.update(screen);
  EXPECT_EQ(changed.first, 20);
  EXPECT_EQ(changed.last, 21);
  ASSERT_TRUE(host->window().present(picture, changed, false));
  EXPECT_EQ(shown(10, 20), 0x00FF00);
  EXPECT_EQ(shown(300, 190), 0xFFFFFF);  // the rows that did not change stay as they were
}

TEST(SdlHostDummy, PresentsACentredJoystickAndHandsOverKeysAndButtons) {
  DummyDrivers drivers;
  auto host = open_host();
  ASSERT_TRUE(host);
  const std::unique_ptr<Session> session = bare_session();
  Session& s = *session;
  Pc& pc = s.pc();
  host->step(s);
  ASSERT_TRUE(pc.joystick().attached());
  EXPECT_EQ(pc.joystick().measure(0, s.now()), stick_centre);
  EXPECT_EQ(pc.joystick().measure(1, s.now()), stick_centre);

  // An arrow moves the keyboard stick, and is not typed: the stick's keys are the joystick's.
  push_key(SDL_KEYDOWN, SDLK_LEFT, SDL_SCANCODE_LEFT);
  push_key(SDL_KEYDOWN, SDLK_q, SDL_SCANCODE_Q);
  push_text("q");
  push_key(SDL_KEYDOWN, SDLK_LCTRL, SDL_SCANCODE_LCTRL, KMOD_LCTRL);
  // With the run button held, "6" still steers; the text the system may send with it is
  // the same key and is not doubled.
  push_key(SDL_KEYDOWN, SDLK_6, SDL_SCANCODE_6, KMOD_LCTRL);
  push_text("6");
  run_later(*host, s, s.now() + 2 * ms);
  host->step(s);
  EXPECT_EQ(pc.joystick().measure(0, s.now()), stick_key_low);
  EXPECT_TRUE(pc.joystick().read_live(0, s.now()));   // button A (run)
  EXPECT_FALSE(pc.joystick().read_live(2, s.now()));  // button B (jump)
  EXPECT_EQ(pc.keyboard().pop(), "q");
  EXPECT_EQ(pc.keyboard().pop(), "6");
  EXPECT_EQ(pc.keyboard().pop(), "");

  // Let go: the stick at once, the button once its press has lasted long enough for the game.
  push_key(SDL_KEYUP, SDLK_LEFT, SDL_SCANCODE_LEFT);
  push_key(SDL_KEYUP, SDLK_LCTRL, SDL_SCANCODE_LCTRL);
  push_key(SDL_KEYDOWN, SDLK_x, SDL_SCANCODE_X);
  push_text("x");
  run_later(*host, s, s.now() + PressStretcher::min_press);
  host->step(s);
  EXPECT_EQ(pc.joystick().measure(0, s.now()), stick_centre);
  EXPECT_FALSE(pc.joystick().read_live(0, s.now()));
  EXPECT_TRUE(pc.joystick().read_live(2, s.now()));
  // F11 is the window's: it never reaches the game. Up and Down step the menu as 8 and 2.
  push_key(SDL_KEYDOWN, SDLK_F11, SDL_SCANCODE_F11);
  push_key(SDL_KEYDOWN, SDLK_UP, SDL_SCANCODE_UP);
  push_key(SDL_KEYDOWN, SDLK_DOWN, SDL_SCANCODE_DOWN, 0, true);
  run_later(*host, s, s.now() + 2 * ms);
  EXPECT_EQ(pc.keyboard().pop(), "8");
  EXPECT_EQ(pc.keyboard().pop(), "2");
  EXPECT_EQ(pc.keyboard().pop(), "");
  EXPECT_EQ(pc.joystick().measure(1, s.now()), stick_centre);
}

TEST(SdlHostDummy, GamepadsCanBePluggedInAndPulledOutWhileTheGameRuns) {
  DummyDrivers drivers;
  auto host = open_host();
  ASSERT_TRUE(host);
  const std::unique_ptr<Session> session = bare_session();
  Session& s = *session;
  Pc& pc = s.pc();
  host->step(s);
  // A pad made by SDL itself, standing in for a real one.
  int index = -1;
  SDL_Joystick* pad = nullptr;
  testing::attach_virtual_pad(index, pad);
  run_later(*host, s, s.now() + 2 * ms);  // plugged in
  ASSERT_TRUE(SDL_IsGameController(index));

  SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, 32767);
  SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_A, 1);  // south: jump
  run_later(*host, s, s.now() + 2 * ms);
  host->step(s);
  EXPECT_EQ(pc.joystick().measure(0, s.now()), stick_pad_high);
  EXPECT_EQ(pc.joystick().measure(1, s.now()), stick_centre);
  EXPECT_TRUE(pc.joystick().read_live(2, s.now()));
  EXPECT_FALSE(pc.joystick().read_live(0, s.now()));

  SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, 0);
  SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTY, -32768);
  SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_A, 0);
  SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_X, 1);           // west: run
  SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_DPAD_UP, 1);    // a step up the menu
  run_later(*host, s, s.now() + PressStretcher::min_press);
  host->step(s);
  EXPECT_EQ(pc.joystick().measure(0, s.now()), stick_centre);
  EXPECT_EQ(pc.joystick().measure(1, s.now()), stick_pad_low);
  EXPECT_TRUE(pc.joystick().read_live(0, s.now()));
  EXPECT_FALSE(pc.joystick().read_live(2, s.now()));
  EXPECT_EQ(pc.keyboard().pop(), "8");

  // Pulled out with the button held and the stick pushed: centred, buttons up (once the press
  // has lasted long enough), still attached.
  SDL_JoystickClose(pad);
  SDL_JoystickDetachVirtual(index);
  run_later(*host, s, s.now() + PressStretcher::min_press);
  host->step(s);
  EXPECT_TRUE(pc.joystick().attached());
  EXPECT_EQ(pc.joystick().measure(1, s.now()), stick_centre);
  EXPECT_FALSE(pc.joystick().read_live(0, s.now()));
}

TEST(SdlHostDummy, WithoutJoystickThePcSeesNone) {
  DummyDrivers drivers;
  SdlOptions options;
  options.joystick = false;
  auto host = open_host(options);
  ASSERT_TRUE(host);
  const std::unique_ptr<Session> session = bare_session();
  Pc& pc = session->pc();
  push_key(SDL_KEYDOWN, SDLK_LEFT, SDL_SCANCODE_LEFT);
  push_key(SDL_KEYDOWN, SDLK_LCTRL, SDL_SCANCODE_LCTRL, KMOD_LCTRL);
  push_key(SDL_KEYDOWN, SDLK_q, SDL_SCANCODE_Q, KMOD_LCTRL);  // Left Ctrl is Ctrl again
  host->step(*session);
  EXPECT_FALSE(pc.joystick().attached());
  EXPECT_EQ(pc.joystick().measure(0, 0), 0);
  EXPECT_FALSE(pc.joystick().read_live(0, 0));
  EXPECT_EQ(pc.keyboard().pop(), scan(0x4B));
  EXPECT_EQ(pc.keyboard().pop(), "\x11");
}

TEST(SdlHostDummy, ClosingTheWindowEndsTheProgramEvenDuringATune) {
  DummyDrivers drivers;
  {
    auto host = open_host();
    ASSERT_TRUE(host);
    const std::unique_ptr<Session> session = bare_session();
    host->step(*session);
    SDL_Event e{};
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
    std::this_thread::sleep_for(std::chrono::nanoseconds(2 * RealtimeHost::pump_interval));
    EXPECT_EQ(host->run(*session), 0);
  }
  {
    auto host = open_host();
    ASSERT_TRUE(host);
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_CLOSE;
    e.window.windowID = host->window().id();
    SDL_PushEvent(&e);
    // The phase tune plays in the foreground for six seconds: machine time runs on through
    // it, and the host's first look at its events ends the program.
    Session session(PcConfig{}, RealtimeHost::session_options(), [](Game& g) {
      for (;;) g.pc.play("MFL4O2GD9GD9G9D9G9B9O3D..CO2A9O3CO2A9O3C9O2A9G9A9D");
    });
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(host->run(session), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));
    EXPECT_LT(session.now(), MachineTime::second);
  }
}

TEST(SdlHostDummy, HoldsMachineTimeBackToRealTimeAndForgivesAStall) {
  DummyDrivers drivers;
  auto host = open_host();
  ASSERT_TRUE(host);
  const std::unique_ptr<Session> session = bare_session();
  Session& s = *session;
  // Machine time is held back to real time: 200 ms of it take about 200 ms, counted from the
  // first step, where the two clocks are paired (the machine may run a lead ahead of real time).
  const auto started = std::chrono::steady_clock::now();
  host->step(s);
  host->run_to(s, 200 * ms);
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(200 - 20));
  EXPECT_LE(host->pacer().lead(s.now(), real_now()), Pacer::lead_limit + RealtimeHost::sync_interval);
  EXPECT_EQ(host->pacer().stalls(), 0);
  // The machine held up for 300 ms: the debt is dropped, not raced through.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  host->step(s);
  EXPECT_EQ(host->pacer().stalls(), 1);
  EXPECT_LE(host->pacer().lead(s.now(), real_now()), Pacer::lead_limit + RealtimeHost::sync_interval);
  EXPECT_GT(host->pacer().lead(s.now(), real_now()), -200 * ms);
}

TEST(SdlHostDummy, PlaysTheSpeakerInStepWithMachineTime) {
  DummyDrivers drivers;
  auto host = open_host();
  ASSERT_TRUE(host);
  ASSERT_TRUE(host->has_audio());
  const std::unique_ptr<Session> session = bare_session([](Game& g) {
    if (g.pc.time().now() != 0) return;
    g.pc.host().sound({0, 10 * ms, 440.0});
    g.pc.host().sound({10 * ms, 10 * ms, 0.0});
  });
  host->step(*session);
  host->step(*session);
  EXPECT_EQ(host->audio()->pending(), 2u);
  // The device plays them out a little after they are due; then they are gone.
  for (int i = 0; i < 200 && host->audio()->pending() > 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(host->audio()->pending(), 0u);
}

// A second into a silence the audio device is closed (its thread would wake for every period
// of silence); the next entry opens it again and is played out.
TEST(SdlHostDummy, ClosesTheAudioDeviceInASilenceAndOpensItForTheNextEntry) {
  DummyDrivers drivers;
  auto host = open_host();
  ASSERT_TRUE(host);
  ASSERT_TRUE(host->has_audio());
  bool first = false, second = false;
  const std::unique_ptr<Session> session = bare_session([&](Game& g) {
    const Nanos t = g.pc.time().now();
    if (!first) g.pc.host().sound({t, 10 * ms, 440.0});
    first = true;
    if (!second && t >= 1500 * ms) {
      second = true;
      g.pc.host().sound({t, 50 * ms, 660.0});
    }
  });
  while (session->now() < 1400 * ms) host->step(*session);
  EXPECT_TRUE(host->audio()->resting());
  while (!second) host->step(*session);
  EXPECT_FALSE(host->audio()->resting());
  EXPECT_EQ(host->audio()->pending(), 1u);
  for (int i = 0; i < 200 && host->audio()->pending() > 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(host->audio()->pending(), 0u);
}

TEST(SdlHostDummy, WithoutAnAudioDeviceRunsSilentAndSaysSoOnce) {
  DummyDrivers drivers("dummy", "no-such-driver");
  ::testing::internal::CaptureStderr();
  auto host = open_host();
  ASSERT_TRUE(host);
  const std::unique_ptr<Session> session = bare_session([](Game& g) {
    if (g.pc.time().now() == 0) g.pc.host().sound({0, 10 * ms, 440.0});  // no device: nothing breaks
  });
  host->step(*session);
  host->step(*session);
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_FALSE(host->has_audio());
  EXPECT_EQ(said.find("qolt: no audio device ("), 0u) << said;
  EXPECT_NE(said.find("); playing silent\n"), std::string::npos) << said;
  EXPECT_EQ(said.find("no audio device", 10), std::string::npos) << "said more than once: " << said;
  host.reset();

  // --mute opens no device and says nothing.
  DummyDrivers quiet;
  SdlOptions options;
  options.mute = true;
  ::testing::internal::CaptureStderr();
  host = open_host(options);
  ASSERT_TRUE(host);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_FALSE(host->has_audio());
}

TEST(SdlHostDummy, WithoutADisplaySaysToUseHeadless) {
  DummyDrivers drivers("no-such-display");
  std::string error;
  auto host = make_sdl_host(SdlOptions{}, &error);
  EXPECT_FALSE(host);
  EXPECT_EQ(error.find("cannot open a window ("), 0u) << error;
  EXPECT_NE(error.find("); use --headless to run without a display"), std::string::npos) << error;
  // SDL is left shut down: a window can be opened afterwards.
  DummyDrivers again;
  EXPECT_TRUE(open_host());

  // Nothing to show a window on, so SDL fell back to a driver that shows nothing.
  unsetenv("SDL_VIDEODRIVER");
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
  host = make_sdl_host(SdlOptions{}, &error);
  SDL_ResetHint(SDL_HINT_VIDEODRIVER);
  EXPECT_FALSE(host);
  EXPECT_EQ(error, "cannot open a window (no display found); use --headless to run without a display");
}

TEST(SdlHostDummy, PauseStopsMachineTimeAndTheKeyThatEndsItIsNotTheGames) {
  DummyDrivers drivers;
  auto host = open_host();
  ASSERT_TRUE(host);
  // A long note: it stops with the pause.
  const std::unique_ptr<Session> session = bare_session([](Game& g) {
    if (g.pc.time().now() == 0) g.pc.host().sound({0, 2000 * ms, 440.0});
  });
  Session& s = *session;
  host->step(s);
  push_key(SDL_KEYDOWN, SDLK_p, SDL_SCANCODE_P);
  push_text("p");
  std::thread resume([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    push_key(SDL_KEYDOWN, SDLK_2, SDL_SCANCODE_2);
    push_text("2");
    push_key(SDL_KEYUP, SDLK_2, SDL_SCANCODE_2);
  });
  const auto before = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::nanoseconds(2 * RealtimeHost::pump_interval));
  for (int i = 0; i < 1000 && host->host().mode() != HostMode::paused; ++i) host->step(s);
  EXPECT_EQ(host->host().mode(), HostMode::paused);
  const Nanos paused_at = s.now();
  while (host->host().mode() == HostMode::paused) host->step(s);  // until the key
  resume.join();
  EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(350));
  EXPECT_EQ(s.now(), paused_at);            // machine time stood still
  EXPECT_EQ(host->audio()->pending(), 1u);  // the rest of the note is sounded again
  host->run_to(s, s.now() + 4 * ms);
  EXPECT_EQ(s.pc().keyboard().pop(), "");   // neither P nor the key that went on
  // The pass after the pause is not behind real time.
  EXPECT_GT(host->pacer().lead(s.now(), real_now()), -100 * ms);
  EXPECT_EQ(host->pacer().stalls(), 0);
}

TEST(SdlHostDummy, F12SavesTheScreenAsAnIndexedPngInTheCaptureFolder) {
  DummyDrivers drivers;
  testing::TempDir dir("capture");
  SdlOptions options;
  options.capture_dir = (dir.path() / "pictures" / "qolt").string();  // made on first use
  auto host = open_host(options);
  ASSERT_TRUE(host);
  const std::unique_ptr<Session> session = bare_session([](Game& g) {
    if (g.pc.time().now() != 0) return;
    g.pc.set_mode(ScreenMode::graphics256);
    g.pc.screen().set_pixel(7, 9, 4);
    g.pc.screen().touch();
  });
  Session& s = *session;
  host->run_to(s, 100 * ms);  // clearing the screen takes some 75 ms of machine time
  ASSERT_EQ(s.pc().screen().pixel(7, 9), 4);
  ::testing::internal::CaptureStdout();
  push_key(SDL_KEYDOWN, SDLK_F12, SDL_SCANCODE_F12);
  push_key(SDL_KEYDOWN, SDLK_F12, SDL_SCANCODE_F12);  // a second picture in the same second
  run_later(*host, s, s.now() + 2 * ms);
  host->step(s);
  const std::string said = ::testing::internal::GetCapturedStdout();
  std::vector<std::filesystem::path> saved;
  for (const auto& e : std::filesystem::directory_iterator(options.capture_dir)) saved.push_back(e.path());
  ASSERT_EQ(saved.size(), 2u) << said;
  std::sort(saved.begin(), saved.end());
  EXPECT_EQ(saved[0].filename().string().rfind("qolt-", 0), 0u);
  EXPECT_NE(said.find("qolt: saved the picture " + saved[0].string()), std::string::npos) << said;
  const testing::IndexedPng png = testing::read_indexed_png(saved[0].string());
  ASSERT_TRUE(png.ok);
  EXPECT_EQ(png.width, 320);
  EXPECT_EQ(png.height, 200);
  EXPECT_EQ(png.at(7, 9), 4);  // palette indices, not colours
  EXPECT_EQ(s.pc().keyboard().pop(), "");  // the game never saw F12
}

TEST(SdlHostDummy, ErrorStopLeavesTheMessageOnTheScreenUntilAKey) {
  DummyDrivers drivers;
  auto host = open_host();
  ASSERT_TRUE(host);
  Session session(PcConfig{}, RealtimeHost::session_options(), [](Game& g) {
    g.pc.set_mode(ScreenMode::graphics256);
    g.pc.set_text_colour(0);  // the message shows whatever colour the game had set
    g.pc.locate(5, 10);
    g.pc.print_text("P =", false);
    throw IllegalFunctionCall{};
  });
  std::thread key([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    push_key(SDL_KEYDOWN, SDLK_SPACE, SDL_SCANCODE_SPACE);
  });
  const auto before = std::chrono::steady_clock::now();
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(host->run(session), 1);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Illegal function call\n");
  key.join();
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(10));
  // On a line of its own below the cursor's, in bright white.
  const std::string message = "Illegal function call";
  const Screen& screen = session.pc().screen();
  EXPECT_EQ(screen.cursor_row(), 6);
  for (std::size_t i = 0; i < message.size(); ++i) {
    const Glyph& g = glyph(static_cast<unsigned char>(message[i]));
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) {
        const bool ink = g[static_cast<std::size_t>(y)] & (0x80 >> x);
        ASSERT_EQ(screen.pixel(static_cast<int>(i) * 8 + x, 5 * 8 + y), ink ? 15 : 0) << message[i];
      }
    }
  }
  EXPECT_EQ(screen.text_colour(), 15);
}

TEST(SdlHostDummy, TheQuickSlotTellsARealErrorApartFromNothingSavedYet) {
  DummyDrivers drivers;
  struct Case {
    const char* what;
    std::function<void(const std::filesystem::path& data)> make;
    const char* error;  // "" for nothing saved yet
  };
  namespace fs = std::filesystem;
  const Case cases[] = {
      {"nothing there", [](const fs::path&) {}, ""},
      {"an empty folder", [](const fs::path& d) { fs::create_directories(d / "qolt"); }, ""},
      {"a file where the folder is", [](const fs::path& d) { std::ofstream(d / "qolt") << "x"; }, "Not a directory"},
      {"the slot a loop of links",
       [](const fs::path& d) {
         fs::create_directories(d / "qolt");
         fs::create_symlink("quick.qsave", d / "qolt" / "quick.qsave");
       },
       "Too many levels of symbolic links"},
  };
  for (const Case& c : cases) {
    testing::TempDir dir("slot");
    c.make(dir.path());
    const char* old = std::getenv("XDG_DATA_HOME");
    const std::string kept = old ? old : "";
    setenv("XDG_DATA_HOME", dir.path().c_str(), 1);
    auto host = open_host();
    ASSERT_TRUE(host);
    std::string bytes, where, error = "unset";
    EXPECT_FALSE(host->services().fetch_state("quick", bytes, &where, &error)) << c.what;
    if (*c.error == 0) {
      EXPECT_EQ(error, "") << c.what;
    } else {
      EXPECT_NE(error.find("cannot read the save state"), std::string::npos) << c.what << ": " << error;
      EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
    }
    host.reset();
    if (old) setenv("XDG_DATA_HOME", kept.c_str(), 1); else unsetenv("XDG_DATA_HOME");
  }
}

}  // namespace
}  // namespace qolt
#endif
