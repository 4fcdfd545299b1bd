// Start-up: the stick's rest position, and the opening animation's lettering, colours and pace.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

#include "game/title_data.hpp"
#include "routine_bench.hpp"
#include "support/test_host.hpp"

namespace qolt::testing {
namespace {

// One tick of the PC's timer clock in seconds: a full 65536 counts at 1193182 Hz, about 0.0549 s,
// or 18.2 ticks a second.
constexpr double tick_s = 65536.0 / 1193182.0;

// Unlike RoutineBench it sets no mode, sprites, tunes or score beforehand, so what the tests find
// afterwards was put there by start_program itself. Only a Transfer is caught, and the host's
// deadline stays at its maximum, so the routine has to go on by itself for run to return.
struct StartBench {
  StartBench() : pc(host, PcConfig{}), g(pc) {}
  Outcome run() {
    Outcome out;
    try {
      start_program(g);
    } catch (const Transfer& t) {
      out.went_to = t.to;
    }
    return out;
  }
  // The order matters: members are built as declared, pc is given host and g is given pc.
  DeadlineHost host;
  Pc pc;
  Game g;
};

struct JoystickCase {
  const char* what;
  bool attached;
  int x, y;
  float rest_x, rest_y, joystick_on;
};

TEST(StartProgram, TakesTheSticksRestPositionAndFindsTheJoystickByItsXReading) {
  const JoystickCase cases[] = {
      {"no joystick: every reading 0", false, 0, 0, 0, 0, 0},
      {"joystick", true, 120, 80, 120, 80, 1},
      {"joystick whose x reads 0", true, 0, 90, 0, 90, 0},
  };
  // The joystick is judged by x alone: in the third case y still gives a rest position of 90, yet
  // joystick_on stays 0.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    StartBench b;
    if (c.attached) b.pc.joystick().set_axes(c.x, c.y);
    const Outcome out = b.run();
    EXPECT_EQ(out.went_to, Routine::main_menu);
    EXPECT_EQ(b.g.s.stick_x_rest, c.rest_x);
    EXPECT_EQ(b.g.s.stick_y_rest, c.rest_y);
    EXPECT_EQ(b.g.s.joystick_on, c.joystick_on);
    EXPECT_EQ(b.g.s.top_score, 10000);
    EXPECT_EQ(b.g.s.tune_2, "MFL4O2GD9GD9G9D9G9B9O3D..CO2A9O3CO2A9O3C9O2A9G9A9D");
  }
}

// The pixels each letter paints, and those that only that letter paints.
struct LetterPixels {
  std::array<std::vector<std::pair<int, int>>, title_group_count> all, own;
};

// Draws each letter alone on a cleared screen and counts per pixel how many letters light it.
// Which pixels belong to one letter only is known once all are counted, hence the second pass.
LetterPixels letter_pixels() {
  QuietHost host;
  Pc pc(host, PcConfig{});
  pc.set_mode(ScreenMode::graphics256);
  LetterPixels out;
  std::vector<int> owners(Screen::width * Screen::height, 0);
  for (int g = 0; g < title_group_count; ++g) {
    pc.clear_screen();
    pc.draw("C176" + std::string(title_strokes[static_cast<std::size_t>(g)]));
    for (int y = 0; y < Screen::height; ++y)
      for (int x = 0; x < Screen::width; ++x)
        if (pc.screen().pixel(x, y) != 0) {
          out.all[static_cast<std::size_t>(g)].emplace_back(x, y);
          ++owners[static_cast<std::size_t>(y * Screen::width + x)];
        }
  }
  for (int g = 0; g < title_group_count; ++g)
    for (auto [x, y] : out.all[static_cast<std::size_t>(g)])
      if (owners[static_cast<std::size_t>(y * Screen::width + x)] == 1) out.own[static_cast<std::size_t>(g)].emplace_back(x, y);
  return out;
}

TEST(TitleLettering, NineLettersFromLeftToRightWithinTheirBoxStartingAt90_60) {
  const LetterPixels letters = letter_pixels();
  EXPECT_TRUE(title_strokes[0].starts_with("BM90,60"));
  int previous_left = -1;
  for (int g = 0; g < title_group_count; ++g) {
    SCOPED_TRACE("letter " + std::to_string(g + 1));
    const auto& px = letters.all[static_cast<std::size_t>(g)];
    ASSERT_FALSE(letters.own[static_cast<std::size_t>(g)].empty());
    // Starts beyond the box's right edge, so the first pixel replaces it.
    int left = 999;
    for (auto [x, y] : px) {
      EXPECT_TRUE(x >= 79 && x <= 231 && y >= 60 && y <= 84) << x << "," << y;
      left = std::min(left, x);
    }
    EXPECT_GT(left, previous_left);
    previous_left = left;
  }
  EXPECT_NE(std::find(letters.all[0].begin(), letters.all[0].end(), std::pair{90, 60}), letters.all[0].end());
}

// What the lettering shows at one moment: each letter's colour, -1 while a letter is mixed.
using Look = std::array<int, title_group_count>;

TEST(TitleAnimation, SweepsForwardOnTheClockHoldsTwoSecondsAndRunsBackFastToTheBaseColour) {
  const LetterPixels letters = letter_pixels();
  StartBench b;
  // A look every 0.25 ms, some 220 to a clock tick, keeps the error in the measured times small.
  b.host.period = MachineTime::second / 4000;
  std::vector<std::pair<double, Look>> changes;
  Nanos last_shown = 0;
  b.host.probe = [&](Pc& pc, Nanos now) {
    if (pc.screen().mode() != ScreenMode::graphics256) return;
    Look look{};
    for (int g = 0; g < title_group_count; ++g) {
      // -3 means no pixel read yet. Once two pixels differ the value becomes -1 and stays there,
      // since no later pixel equals it.
      int colour = -3;
      for (auto [x, y] : letters.own[static_cast<std::size_t>(g)]) {
        const int c = pc.screen().pixel(x, y);
        colour = (colour == -3 || colour == c) ? c : -1;
      }
      look[static_cast<std::size_t>(g)] = colour;
    }
    if (changes.empty() || changes.back().second != look)
      changes.emplace_back(static_cast<double>(now) / MachineTime::second, look);
    // The reverse run draws its frames back to back: towards the end of the last forward
    // frame's hold, look after every microsecond so that each complete frame is seen.
    if (std::equal(look.begin(), look.end(), title_frame_colours.back().begin())) {
      if (last_shown == 0) last_shown = now;
      if (now > last_shown + MachineTime::second * 199 / 100) b.host.period = 1000;
    }
    // Black also comes before the first frame; last_shown tells the two apart, and the microsecond
    // looks stop once the lettering is gone.
    if (last_shown != 0 && look == Look{}) b.host.period = MachineTime::second / 1000;
  };
  ASSERT_EQ(b.run().went_to, Routine::main_menu);

  // The frames the lettering showed, in order, with the time each first appeared; 0 is the
  // cleared screen.
  std::vector<std::pair<int, double>> frames;
  for (const auto& [t, look] : changes) {
    // A look caught halfway through a redraw matches no row, stays -1 and is dropped, so only
    // complete frames count.
    int frame = -1;
    if (look == Look{}) frame = 0;
    for (int f = 1; f <= title_frame_count; ++f) {
      Look row{};
      std::copy(title_frame_colours[static_cast<std::size_t>(f - 1)].begin(),
                title_frame_colours[static_cast<std::size_t>(f - 1)].end(), row.begin());
      if (look == row) frame = f;
    }
    if (frame >= 0 && (frames.empty() || frames.back().first != frame)) frames.emplace_back(frame, t);
  }
  std::vector<int> order, expected = {0};  // black before the first frame
  for (auto [f, t] : frames) order.push_back(f);
  for (int f = 1; f <= 14; ++f) expected.push_back(f);
  for (int f = 13; f >= 1; --f) expected.push_back(f);  // frame 6 twice reads as one
  expected.push_back(0);                                 // cleared for the pictures
  // Must hold before the timing below: it fixes 29 entries, where index 0 is black, 1 to 14 the
  // forward frames, 15 to 27 frames 13 down to 1, and 28 the cleared screen.
  ASSERT_EQ(order, expected);

  auto at = [&](std::size_t i) { return frames[i].second; };
  for (std::size_t i = 2; i <= 13; ++i) {  // frames 2..13 to the next: one or two clock ticks
    const double gap = at(i + 1) - at(i);
    EXPECT_GT(gap, 0.9 * tick_s) << "after frame " << i;
    EXPECT_LT(gap, 2.1 * tick_s) << "after frame " << i;
  }
  // Thirteen gaps, so at one tick each about 0.71 s; the limits allow roughly 0.69 to 1.10 s.
  const double forward = at(14) - at(1);
  // Ends when frame 13 is first seen complete on the way back.
  const double hold = at(15) - at(14);
  const double reverse = at(28) - at(15);
  EXPECT_GT(forward, 12.5 * tick_s);
  EXPECT_LT(forward, 20 * tick_s);
  EXPECT_GT(hold, 2.0);
  EXPECT_LT(hold, 2.0 + 1.1 * tick_s);
  // Less than two ticks for thirteen changes, which rules out a clock wait at each frame.
  EXPECT_LT(reverse, 0.1);
  std::printf("forward run %.3f s (%.1f ticks), hold %.3f s, reverse run %.4f s\n", forward, forward / tick_s, hold,
              reverse);
}

}  // namespace
}  // namespace qolt::testing
