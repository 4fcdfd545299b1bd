// The stick the real-time host hands the PC: gamepad axes and buttons, the keyboard stick.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace qolt
