// The window host: keys into the key buffer, the stick the PC sees, pacing, the speaker's
// samples, crisp scaling, and the host under SDL's dummy video and audio drivers (window
// closed, no display, no audio device, the error stop).
#if QOLT_HAVE_SDL
#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "support/sdl_events.hpp"
#include "host/sdl/host_clock.hpp"
#include "host/sdl/keymap.hpp"
#include "host/pacing.hpp"
#include "host/scaler.hpp"
#include "host/sdl/sdl_host_impl.hpp"
#include "host/sdl/square_synth.hpp"
#include "host/stick.hpp"
#include "platform/errors.hpp"
#include "platform/pc.hpp"

namespace qolt {
namespace {

using testing::push_key;
using testing::push_text;

constexpr Nanos ms = 1'000'000;

std::string scan(int code) { return std::string{'\0', static_cast<char>(code)}; }

// --- Keys ---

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
    const KeyPress p = key_for_keydown(c.key, c.mod, true);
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
    const KeyPress p = key_for_keydown(c.key, c.mod, c.stick);
    EXPECT_EQ(p.key, c.expected) << SDL_GetKeyName(c.key) << " mod " << c.mod << " stick " << c.stick;
    EXPECT_EQ(p.swallow_text, c.swallow) << SDL_GetKeyName(c.key) << " mod " << c.mod;
  }
}

TEST(SdlKeys, TextEventsGiveOnePcCharacterPerCharacter) {
  using Keys = std::vector<std::string>;
  EXPECT_EQ(keys_for_text("q"), Keys{"q"});
  EXPECT_EQ(keys_for_text("8 "), (Keys{"8", " "}));
  EXPECT_EQ(keys_for_text("\xc3\xa9"), Keys{"\x82"});          // é
  EXPECT_EQ(keys_for_text("\xc3\x9c"), Keys{"\x9a"});          // Ü
  EXPECT_EQ(keys_for_text("\xc2\xbd"), Keys{"\xab"});          // ½
  EXPECT_EQ(keys_for_text("\xe2\x82\xac"), Keys{});            // € is not a PC character
  EXPECT_EQ(keys_for_text("a\xff" "b"), (Keys{"a", "b"}));     // a stray byte is skipped
  EXPECT_EQ(keys_for_text("a\xc3"), Keys{"a"});                // a character cut short
  EXPECT_EQ(cp437_of(U'\u2588'), 0xDB);
  EXPECT_EQ(cp437_of(U'\u00A0'), 0xFF);
  EXPECT_EQ(cp437_of(U'\t'), 0);
}

// --- The stick ---

TEST(SdlStick, GamepadAxesReadCentredAtRestAndFarOutsideTheBandWhenPushed) {
  struct Case {
    int value;
    int low, high;  // the reading lies in low..high
  };
  const Case cases[] = {
      {0, 75, 75},           {3000, 75, 75},      {-8000, 75, 75},  // where let-go sticks rest
      {-9000, 0, 64},        {9000, 86, 255},                        // beyond: the game moves
      {-32768, 0, 0},        {32767, 255, 255},                      // fully out
      {-20000, 1, 49},       {20000, 100, 254},
  };
  for (const Case& c : cases) {
    const int r = reading_for_pad_axis(c.value);
    EXPECT_GE(r, c.low) << c.value;
    EXPECT_LE(r, c.high) << c.value;
  }
  EXPECT_TRUE(stick_centre >= 50 && stick_centre <= 99);
  int previous = reading_for_pad_axis(-32768);
  for (int v = -32768; v <= 32767; v += 97) {
    const int r = reading_for_pad_axis(v);
    EXPECT_GE(r, previous) << v;
    previous = r;
  }
}

TEST(SdlStick, PadButtonsAndDpad) {
  PadControls c;
  c.left_x = 32767;
  c.dpad_left = true;
  c.south = true;
  PadReading r = pad_reading(c);
  EXPECT_EQ(r.x, stick_pad_low);  // the D-pad wins over the stick
  EXPECT_EQ(r.y, stick_centre);
  EXPECT_TRUE(r.jump);
  EXPECT_FALSE(r.run);
  c = PadControls{};
  c.dpad_up = true;
  c.west = true;
  r = pad_reading(c);
  EXPECT_EQ(r.y, stick_pad_low);
  EXPECT_TRUE(r.run);
  EXPECT_FALSE(r.jump);
  c = PadControls{};
  c.right_shoulder = true;
  c.dpad_left = c.dpad_right = true;  // both ways at once: neither
  r = pad_reading(c);
  EXPECT_TRUE(r.jump);
  EXPECT_EQ(r.x, stick_centre);
}

TEST(SdlStick, KeyboardStickAndGamepadsCombine) {
  StickState s;
  EXPECT_EQ(s.x(), stick_centre);
  EXPECT_EQ(s.y(), stick_centre);
  s.set_arrow(StickState::Arrow::left, true);
  EXPECT_EQ(s.x(), stick_key_low);
  s.set_arrow(StickState::Arrow::right, true);  // the arrow pressed last wins
  EXPECT_EQ(s.x(), stick_key_high);
  s.set_arrow(StickState::Arrow::right, false);  // back to the one still held
  EXPECT_EQ(s.x(), stick_key_low);
  s.set_arrow(StickState::Arrow::left, false);
  EXPECT_EQ(s.x(), stick_centre);
  s.set_arrow(StickState::Arrow::down, true);
  EXPECT_EQ(s.y(), stick_key_high);
  EXPECT_FALSE(stick_key_low >= 50 && stick_key_low <= 99);
  EXPECT_FALSE(stick_key_high >= 50 && stick_key_high <= 99);

  // Either key of a button holds it; it is up when both are let go.
  s.set_key_button(StickState::KeyButton::left_ctrl, true);
  s.set_key_button(StickState::KeyButton::z, true);
  s.set_key_button(StickState::KeyButton::left_ctrl, false);
  EXPECT_TRUE(s.button(0));
  EXPECT_FALSE(s.button(1));
  s.set_key_button(StickState::KeyButton::z, false);
  EXPECT_FALSE(s.button(0));
  s.set_key_button(StickState::KeyButton::x, true);
  EXPECT_TRUE(s.button(1));
  s.release_keys();
  EXPECT_FALSE(s.button(1));
  EXPECT_EQ(s.y(), stick_centre);

  // Two pads: the one pushed furthest moves the stick; the keys win over both.
  s.set_pad(1, PadReading{60, 75, false, false});
  s.set_pad(2, PadReading{255, 75, false, true});
  EXPECT_EQ(s.x(), 255);
  EXPECT_TRUE(s.button(1));
  s.set_arrow(StickState::Arrow::left, true);
  EXPECT_EQ(s.x(), stick_key_low);
  s.set_arrow(StickState::Arrow::left, false);
  // An unplugged pad lets go of everything it held.
  s.remove_pad(2);
  EXPECT_EQ(s.x(), 60);
  EXPECT_FALSE(s.button(1));
  s.remove_pad(1);
  EXPECT_EQ(s.x(), stick_centre);
}

// --- Pacing ---

TEST(SdlPacing, SleepsWhenAFrameAheadAndForgivesStalls) {
  Pacer p;
  EXPECT_EQ(p.step(5 * ms, 1000 * ms), 0);  // the first sync sets the base pair
  EXPECT_EQ(p.offset(), 5 * ms - 1000 * ms);
  EXPECT_EQ(p.step(15 * ms, 1000 * ms), 0);        // 10 ms ahead: go on
  EXPECT_EQ(p.step(30 * ms, 1000 * ms), 25 * ms);  // 25 ms ahead: sleep that long
  EXPECT_EQ(p.step(30 * ms, 1200 * ms), 0);        // 170 ms behind: catch up by running
  EXPECT_EQ(p.stalls(), 0);
  EXPECT_EQ(p.step(40 * ms, 1500 * ms), 0);        // 460 ms behind: a stall, forgiven
  EXPECT_EQ(p.stalls(), 1);
  EXPECT_EQ(p.lead(40 * ms, 1500 * ms), 0);
  EXPECT_EQ(p.step(60 * ms, 1500 * ms), 20 * ms);  // and in step from there
}

TEST(SdlPacing, FramesAtMostOncePerRefreshWithoutCatchUpBursts) {
  FrameClock f(16 * ms);
  EXPECT_TRUE(f.due(0));
  f.shown(0);
  EXPECT_FALSE(f.due(10 * ms));
  EXPECT_EQ(f.until_due(10 * ms), 6 * ms);
  EXPECT_TRUE(f.due(17 * ms));
  f.shown(17 * ms);  // a little late: the rhythm holds
  EXPECT_EQ(f.until_due(17 * ms), 15 * ms);
  f.shown(500 * ms);  // after a long pause: a fresh rhythm, not a burst
  EXPECT_FALSE(f.due(510 * ms));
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

// --- Scaling ---

TEST(SdlScaling, PictureFillsTheWindowAt4To3WithBlackBars) {
  struct Case {
    int w, h;
    bool aspect;
    SDL_Rect expected;
  };
  const Case cases[] = {
      {960, 720, true, {0, 0, 960, 720}},      // --scale 3
      {960, 600, false, {0, 0, 960, 600}},     // --scale 3 --no-aspect
      {1920, 1080, true, {240, 0, 1440, 1080}},  // bars left and right
      {1000, 1000, true, {0, 125, 1000, 750}},   // bars above and below
      {1920, 1080, false, {96, 0, 1728, 1080}},
  };
  for (const Case& c : cases) {
    const SDL_Rect r = picture_rect(c.w, c.h, c.aspect);
    EXPECT_EQ(r.x, c.expected.x) << c.w << "x" << c.h;
    EXPECT_EQ(r.y, c.expected.y) << c.w << "x" << c.h;
    EXPECT_EQ(r.w, c.expected.w) << c.w << "x" << c.h;
    EXPECT_EQ(r.h, c.expected.h) << c.w << "x" << c.h;
  }
}

TEST(SdlScaling, PixelsStaySharpBlocksAndOnlySeamsBlend) {
  // Whole multiples: plain blocks.
  ScaleMap m = make_scale_map(320, 960);
  for (int x = 0; x < 960; ++x) {
    ASSERT_EQ(m.share[static_cast<std::size_t>(x)], 0) << x;
    ASSERT_EQ(m.first[static_cast<std::size_t>(x)], x / 3) << x;
  }
  // The 4:3 stretch, 200 rows to 720: every row is 3.6 rows tall, as sharp rows and the
  // parts of the blended rows on its seams; no two blended rows follow each other.
  m = make_scale_map(200, 720);
  std::vector<double> weight(200, 0.0);
  std::vector<int> sharp(200, 0);
  for (std::size_t y = 0; y < 720; ++y) {
    const auto a = static_cast<std::size_t>(m.first[y]);
    if (m.share[y] == 0) {
      ++sharp[a];
      weight[a] += 1.0;
      continue;
    }
    EXPECT_EQ(m.second[y], m.first[y] + 1) << y;
    EXPECT_EQ(m.share[y - 1], 0) << y;
    weight[a] += 1.0 - m.share[y] / 256.0;
    weight[a + 1] += m.share[y] / 256.0;
  }
  for (std::size_t r = 0; r < 200; ++r) {
    EXPECT_NEAR(weight[r], 3.6, 0.01) << r;
    EXPECT_GE(sharp[r], 2) << r;
  }

  // A picture of one white pixel on black: the block is white through, its seams grey.
  std::vector<std::uint32_t> src(4 * 4, 0xFF000000u);
  src[1 * 4 + 1] = 0xFFFFFFFFu;
  std::vector<std::uint32_t> dst(12 * 14, 0);
  PictureScaler scaler;
  scaler.scale(src.data(), 4, 4, dst.data(), 12, 12, 14);
  int white = 0, grey = 0;
  for (std::uint32_t p : dst) {
    EXPECT_EQ(p >> 24, 0xFFu);  // opaque
    if (p == 0xFFFFFFFFu) ++white;
    else if (p != 0xFF000000u) ++grey;
  }
  EXPECT_EQ(white, 3 * 3);  // 3 columns, and 3 of the 3.5 rows
  EXPECT_GT(grey, 0);
  EXPECT_LE(grey, 2 * 3);
}

// --- The host under SDL's dummy drivers ---

struct DummyDrivers {
  explicit DummyDrivers(const char* video = "dummy", const char* audio = "dummy") {
    setenv("SDL_VIDEODRIVER", video, 1);
    setenv("SDL_AUDIODRIVER", audio, 1);
  }
};

std::unique_ptr<SdlHost> open_host(SdlOptions options = {}) {
  std::string error;
  auto host = SdlHost::create(options, &error);
  EXPECT_TRUE(host) << error;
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
  Pc pc(*host, PcConfig{});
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
  ASSERT_TRUE(host->window().present(screen));
  EXPECT_EQ(shown(10, 20), (255 << 16) | (130 << 8) | 4);  // 6-bit levels to 8: (v << 2) | (v >> 4)
  EXPECT_EQ(shown(300, 190), 0xFFFFFF);
  EXPECT_EQ(shown(11, 20), 0);
  EXPECT_FALSE(host->window().present(screen));  // nothing changed: nothing drawn
  pc.set_palette(4, 63 << 8);                    // a palette change alone shows at once
  ASSERT_TRUE(host->window().present(screen));
  EXPECT_EQ(shown(10, 20), 0x00FF00);
  EXPECT_EQ(shown(300, 190), 0xFFFFFF);  // the rows that did not change stay as they were
}

TEST(SdlHostDummy, PresentsACentredJoystickAndHandsOverKeysAndButtons) {
  DummyDrivers drivers;
  auto host = open_host();
  ASSERT_TRUE(host);
  Pc pc(*host, PcConfig{});
  EXPECT_EQ(host->sync(pc, 0), SdlHost::sync_interval);
  ASSERT_TRUE(pc.joystick().attached());
  EXPECT_EQ(pc.joystick().measure(0, 0), stick_centre);
  EXPECT_EQ(pc.joystick().measure(1, 0), stick_centre);

  // An arrow moves the keyboard stick and reaches the key buffer as a two-character key.
  push_key(SDL_KEYDOWN, SDLK_LEFT, SDL_SCANCODE_LEFT);
  push_key(SDL_KEYDOWN, SDLK_q, SDL_SCANCODE_Q);
  push_text("q");
  push_key(SDL_KEYDOWN, SDLK_LCTRL, SDL_SCANCODE_LCTRL, KMOD_LCTRL);
  // With the run button held, "6" still steers; the text the system may send with it is
  // the same key and is not doubled.
  push_key(SDL_KEYDOWN, SDLK_6, SDL_SCANCODE_6, KMOD_LCTRL);
  push_text("6");
  host->sync(pc, 2 * ms);
  EXPECT_EQ(pc.joystick().measure(0, 2 * ms), stick_key_low);
  EXPECT_TRUE(pc.joystick().read_live(0, 2 * ms));   // button A (run)
  EXPECT_FALSE(pc.joystick().read_live(2, 2 * ms));  // button B (jump)
  EXPECT_EQ(pc.keyboard().pop(), scan(0x4B));
  EXPECT_EQ(pc.keyboard().pop(), "q");
  EXPECT_EQ(pc.keyboard().pop(), "6");
  EXPECT_EQ(pc.keyboard().pop(), "");

  push_key(SDL_KEYUP, SDLK_LEFT, SDL_SCANCODE_LEFT);
  push_key(SDL_KEYUP, SDLK_LCTRL, SDL_SCANCODE_LCTRL);
  push_key(SDL_KEYDOWN, SDLK_x, SDL_SCANCODE_X);
  push_text("x");
  host->sync(pc, 4 * ms);
  EXPECT_EQ(pc.joystick().measure(0, 4 * ms), stick_centre);
  EXPECT_FALSE(pc.joystick().read_live(0, 4 * ms));
  EXPECT_TRUE(pc.joystick().read_live(2, 4 * ms));
  // F11 is the window's: it never reaches the game.
  push_key(SDL_KEYDOWN, SDLK_F11, SDL_SCANCODE_F11);
  host->sync(pc, 6 * ms);
  EXPECT_EQ(pc.keyboard().pop(), "x");
  EXPECT_EQ(pc.keyboard().pop(), "");
}

TEST(SdlHostDummy, GamepadsCanBePluggedInAndPulledOutWhileTheGameRuns) {
  DummyDrivers drivers;
  auto host = open_host();
  ASSERT_TRUE(host);
  Pc pc(*host, PcConfig{});
  host->sync(pc, 0);
  // A pad made by SDL itself, standing in for a real one.
  int index = -1;
  SDL_Joystick* pad = nullptr;
  testing::attach_virtual_pad(index, pad);
  host->sync(pc, 2 * ms);  // plugged in
  ASSERT_TRUE(SDL_IsGameController(index));

  SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, 32767);
  SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_A, 1);  // south: jump
  host->sync(pc, 4 * ms);
  EXPECT_EQ(pc.joystick().measure(0, 4 * ms), stick_pad_high);
  EXPECT_EQ(pc.joystick().measure(1, 4 * ms), stick_centre);
  EXPECT_TRUE(pc.joystick().read_live(2, 4 * ms));
  EXPECT_FALSE(pc.joystick().read_live(0, 4 * ms));

  SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, 0);
  SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_A, 0);
  SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_X, 1);           // west: run
  SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_DPAD_UP, 1);
  host->sync(pc, 6 * ms);
  EXPECT_EQ(pc.joystick().measure(0, 6 * ms), stick_centre);
  EXPECT_EQ(pc.joystick().measure(1, 6 * ms), stick_pad_low);
  EXPECT_TRUE(pc.joystick().read_live(0, 6 * ms));
  EXPECT_FALSE(pc.joystick().read_live(2, 6 * ms));

  // Pulled out with the button held and the stick pushed: centred, buttons up, still attached.
  SDL_JoystickClose(pad);
  SDL_JoystickDetachVirtual(index);
  host->sync(pc, 8 * ms);
  EXPECT_TRUE(pc.joystick().attached());
  EXPECT_EQ(pc.joystick().measure(1, 8 * ms), stick_centre);
  EXPECT_FALSE(pc.joystick().read_live(0, 8 * ms));
}

TEST(SdlHostDummy, WithoutJoystickThePcSeesNone) {
  DummyDrivers drivers;
  SdlOptions options;
  options.joystick = false;
  auto host = open_host(options);
  ASSERT_TRUE(host);
  Pc pc(*host, PcConfig{});
  push_key(SDL_KEYDOWN, SDLK_LEFT, SDL_SCANCODE_LEFT);
  push_key(SDL_KEYDOWN, SDLK_LCTRL, SDL_SCANCODE_LCTRL, KMOD_LCTRL);
  push_key(SDL_KEYDOWN, SDLK_q, SDL_SCANCODE_Q, KMOD_LCTRL);  // Left Ctrl is Ctrl again
  host->sync(pc, 0);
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
    Pc pc(*host, PcConfig{});
    host->sync(pc, 0);
    SDL_Event e{};
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
    try {
      host->sync(pc, 2 * ms);
      ADD_FAILURE() << "no ProgramEnd";
    } catch (const ProgramEnd& end) {
      EXPECT_EQ(end.status, 0);
    }
  }
  {
    auto host = open_host();
    ASSERT_TRUE(host);
    Pc pc(*host, PcConfig{});
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_CLOSE;
    e.window.windowID = host->window().id();
    SDL_PushEvent(&e);
    // The phase tune plays in the foreground for six seconds: machine time runs on through
    // syncs, and the first of them ends the program.
    const auto started = std::chrono::steady_clock::now();
    EXPECT_THROW(pc.play("MFL4O2GD9GD9G9D9G9B9O3D..CO2A9O3CO2A9O3C9O2A9G9A9D"), ProgramEnd);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));
  }
}

TEST(SdlHostDummy, HoldsMachineTimeBackToRealTimeAndForgivesAStall) {
  DummyDrivers drivers;
  auto host = open_host();
  ASSERT_TRUE(host);
  Pc pc(*host, PcConfig{});
  host->sync(pc, 0);
  // Machine time 200 ms ahead: the host sleeps until real time has caught up. (The lead is
  // large so that a loaded machine cannot use it up before the sync.)
  ASSERT_GT(host->pacer().lead(200 * ms, real_now()), 100 * ms);
  host->sync(pc, 200 * ms);
  EXPECT_LE(host->pacer().lead(200 * ms, real_now()), 0);
  EXPECT_EQ(host->pacer().stalls(), 0);
  // The machine held up for 300 ms: the debt is dropped, not raced through.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  host->sync(pc, 202 * ms);
  EXPECT_EQ(host->pacer().stalls(), 1);
  EXPECT_LE(host->pacer().lead(202 * ms, real_now()), 0);
  EXPECT_GT(host->pacer().lead(202 * ms, real_now()), -200 * ms);
}

TEST(SdlHostDummy, PlaysTheSpeakerInStepWithMachineTime) {
  DummyDrivers drivers;
  auto host = open_host();
  ASSERT_TRUE(host);
  ASSERT_TRUE(host->has_audio());
  Pc pc(*host, PcConfig{});
  host->sync(pc, 0);
  host->sound({0, 10 * ms, 440.0});
  host->sound({10 * ms, 10 * ms, 0.0});
  EXPECT_EQ(host->audio()->pending(), 2u);
  // The device plays them out a little after they are due; then they are gone.
  for (int i = 0; i < 200 && host->audio()->pending() > 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(host->audio()->pending(), 0u);
}

TEST(SdlHostDummy, WithoutAnAudioDeviceRunsSilentAndSaysSoOnce) {
  DummyDrivers drivers("dummy", "no-such-driver");
  ::testing::internal::CaptureStderr();
  auto host = open_host();
  const std::string said = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(host);
  EXPECT_FALSE(host->has_audio());
  EXPECT_EQ(said.find("qolt: no audio device ("), 0u) << said;
  EXPECT_NE(said.find("); playing silent\n"), std::string::npos) << said;
  Pc pc(*host, PcConfig{});
  host->sync(pc, 0);
  host->sound({0, 10 * ms, 440.0});  // no device: nothing to do, nothing breaks
  host.reset();

  // --mute opens no device and says nothing.
  DummyDrivers quiet;
  SdlOptions options;
  options.mute = true;
  ::testing::internal::CaptureStderr();
  host = open_host(options);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  ASSERT_TRUE(host);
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

TEST(SdlHostDummy, ErrorStopLeavesTheMessageOnTheScreenUntilAKey) {
  DummyDrivers drivers;
  auto host = open_host();
  ASSERT_TRUE(host);
  Pc pc(*host, PcConfig{});
  pc.set_mode(ScreenMode::graphics256);
  pc.set_text_colour(0);  // the message shows whatever colour the game had set
  pc.locate(5, 10);
  pc.print_text("P =", false);
  std::thread key([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    push_key(SDL_KEYDOWN, SDLK_SPACE, SDL_SCANCODE_SPACE);
  });
  const auto before = std::chrono::steady_clock::now();
  host->error_stop(pc, "Illegal function call");
  key.join();
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(10));
  // On a line of its own below the cursor's, in bright white.
  const std::string message = "Illegal function call";
  const Screen& screen = pc.screen();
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
  EXPECT_EQ(pc.screen().text_colour(), 15);
}

}  // namespace
}  // namespace qolt
#endif
