// The stick the real-time host hands the PC: gamepad axes and buttons, the keyboard stick.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/stick.hpp"

namespace qolt {
namespace {

constexpr Nanos ms = 1'000'000;

TEST(Stick, GamepadAxesReadCentredAtRestAndFarOutsideTheBandWhenPushed) {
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

TEST(Stick, PadButtonsAndDpad) {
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
  c.dpad_up = true;  // up and down step the menu: the stick's Y is the analog stick's only
  c.left_y = -32768;
  c.west = true;
  r = pad_reading(c);
  EXPECT_EQ(r.y, stick_pad_low);
  c.left_y = 0;
  EXPECT_EQ(pad_reading(c).y, stick_centre);
  EXPECT_TRUE(r.run);
  EXPECT_FALSE(r.jump);
  c = PadControls{};
  c.right_shoulder = true;
  c.dpad_left = c.dpad_right = true;  // both ways at once: neither
  r = pad_reading(c);
  EXPECT_TRUE(r.jump);
  EXPECT_EQ(r.x, stick_centre);
}

TEST(Stick, KeyboardStickAndGamepadsCombine) {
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
  EXPECT_FALSE(stick_key_low >= 50 && stick_key_low <= 99);
  EXPECT_FALSE(stick_key_high >= 50 && stick_key_high <= 99);

  // Either key of a button holds it; it is up when both are let go.
  s.set_key_button(0, 0, true);
  s.set_key_button(0, 1, true);
  s.set_key_button(0, 0, false);
  EXPECT_TRUE(s.button(0));
  EXPECT_FALSE(s.button(1));
  s.set_key_button(0, 1, false);
  EXPECT_FALSE(s.button(0));
  s.set_key_button(1, 1, true);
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

TEST(Stick, EveryPressLastsLongEnoughForTheGameToSeeIt) {
  constexpr Nanos min = PressStretcher::min_press;
  struct Case {
    const char* what;
    Nanos held_for;     // how long the player held it
    Nanos shown_until;  // how long the PC sees it down
  };
  const Case cases[] = {
      {"a tap of a millisecond", 1 * ms, min},
      {"a tap of 100 ms", 100 * ms, min},
      {"a press just the minimum long", min, min},
      {"a held press", 2000 * ms, 2000 * ms},
  };
  for (const Case& c : cases) {
    PressStretcher p;
    const Nanos t0 = 5000 * ms;
    EXPECT_FALSE(p.shown(1, false, t0 - ms)) << c.what;
    EXPECT_TRUE(p.shown(1, true, t0)) << c.what;
    // Looked at every millisecond: down while held or within the minimum, then up.
    Nanos up_at = -1;
    for (Nanos t = t0 + ms; t <= t0 + 3000 * ms && up_at < 0; t += ms) {
      if (!p.shown(1, t < t0 + c.held_for, t)) up_at = t;
    }
    EXPECT_EQ(up_at - t0, c.shown_until) << c.what;
  }
  // The two buttons are apart; a new press after the first is over is a press of its own.
  PressStretcher p;
  EXPECT_TRUE(p.shown(0, true, 0));
  EXPECT_FALSE(p.shown(1, false, 0));
  EXPECT_TRUE(p.shown(0, false, min - 1));
  EXPECT_FALSE(p.shown(0, false, min));
  EXPECT_TRUE(p.shown(0, true, min + 50 * ms));
  EXPECT_TRUE(p.shown(0, false, 2 * min));
  EXPECT_FALSE(p.shown(0, false, 2 * min + 50 * ms));
}

}  // namespace
}  // namespace qolt
