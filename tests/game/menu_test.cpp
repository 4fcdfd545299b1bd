// The main menu: its logo, the cursor and its odd passing places, keys against stick against
// button, the pulsing colours, and what choosing a game sets.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/menu_logo.hpp"
#include "routine_bench.hpp"

namespace qolt::testing {
namespace {

bool logo_box(int x, int y) { return x >= 100 && x <= 228 && y >= 10 && y <= 40; }

TEST(MenuLogo, QoltInTheTwoPulsingColoursWithinItsBoxAndFillsThatStayInside) {
  RoutineBench b;
  for (std::string_view script : menu_logo) b.pc.draw(script);
  const Screen& sc = b.pc.screen();
  EXPECT_TRUE(menu_logo[0].starts_with("BM100,10"));
  int lit = 0;
  for (int y = 0; y < Screen::height; ++y)
    for (int x = 0; x < Screen::width; ++x) {
      const int c = sc.pixel(x, y);
      if (c == 0) continue;
      ++lit;
      EXPECT_TRUE(logo_box(x, y)) << x << "," << y;
      EXPECT_TRUE(c == 254 || c == 255) << c << " at " << x << "," << y;
    }
  EXPECT_GT(lit, 1000);
  EXPECT_EQ(sc.pixel(137, 39), 254);
  EXPECT_EQ(sc.pixel(200, 12), 254);
  // The Q's upright stroke: five copies side by side, alternately 255 and 254.
  const int stripes[] = {255, 254, 255, 254, 255};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(sc.pixel(100 + i, 20), stripes[i]) << "copy " << i + 1;
}

TEST(MenuLogo, OnTheBackdropItsFillsDoNotLeakAndTheMenuIsDrawn) {
  RoutineBench b;
  ASSERT_TRUE(b.run(main_menu, 0.3).deadline);
  const Screen& sc = b.pc.screen();
  for (int y = 0; y < Screen::height; ++y)
    for (int x = 0; x < Screen::width; ++x)
      if (sc.pixel(x, y) == 254) {
        EXPECT_TRUE(logo_box(x, y)) << x << "," << y;
      }
  EXPECT_EQ(shown_text(sc, 10, 14, 17).text, "* 1 PLAYER GAME A");
  EXPECT_EQ(shown_text(sc, 12, 16, 15).text, "1 PLAYER GAME B");
  EXPECT_EQ(shown_text(sc, 18, 16, 7).text, "OPTIONS");
  EXPECT_EQ(shown_text(sc, 20, 16, 4).text, "QUIT");
  EXPECT_EQ(shown_text(sc, 10, 16, 15).colour, 15);
}

struct MenuCase {
  float start;
  std::vector<std::string> keys;  // a space is added to choose
  float chosen;
  Routine to;
};

TEST(MainMenu, CursorCyclesThroughGameAGameBOptionsQuitAndOtherKeysDoNothing) {
  const MenuCase cases[] = {
      {0, {"2"}, 1, Routine::start_phase},
      {1, {"2"}, 4, Routine::options_screen},  // passes the hidden place of row 14
      {4, {"2"}, 5, Routine::quit_screen},
      {5, {"2"}, 0, Routine::start_phase},     // wraps down from QUIT to GAME A
      {0, {"8"}, 5, Routine::quit_screen},     // wraps up from GAME A to QUIT
      {5, {"8"}, 4, Routine::options_screen},
      {4, {"8"}, 1, Routine::start_phase},     // passes the hidden place of row 16
      {1, {"8"}, 0, Routine::start_phase},
      {0, {"2", "2", "2", "2"}, 0, Routine::start_phase},
      {4, {"x", "6", "4", "Q", std::string("\0H", 2), "\r"}, 4, Routine::options_screen},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "from " << c.start << " with " << c.keys.size() << " keys");
    RoutineBench b;
    b.g.s.menu_choice = c.start;
    for (const std::string& k : c.keys) b.pc.keyboard().push(k);
    b.keys({" "});
    const Outcome out = b.run(main_menu, 2.0);
    EXPECT_EQ(out.went_to, c.to);
    EXPECT_EQ(b.g.s.menu_choice, c.chosen);
  }
}

TEST(MainMenu, CursorIsShownOnlyAtTheFourItems) {
  struct Case {
    float start;
    const char* key;
    int row;
  } cases[] = {{0, "", 10}, {1, "2", 18}, {4, "8", 12}, {0, "8", 20}, {5, "2", 10}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "from " << c.start << " key '" << c.key << "'");
    RoutineBench b;
    b.g.s.menu_choice = c.start;
    if (*c.key) b.keys({c.key});
    ASSERT_TRUE(b.run(main_menu, 0.3).deadline);
    for (int row = 10; row <= 20; row += 2)
      EXPECT_EQ(shown_text(b.pc.screen(), row, 14, 1).text, row == c.row ? "*" : " ") << "row " << row;
  }
}

TEST(MainMenu, StickMovesOnlyBeyondTenFromItsRestAndOverridesTheKeys) {
  // Keys "2" and space: they choose GAME B unless the stick, read every pass, overrides them.
  struct Case {
    int y;
    bool keys_work;
  } cases[] = {{90, true}, {110, true}, {100, true}, {89, false}, {111, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "stick y " << c.y << ", rest 100");
    RoutineBench b;
    b.pc.joystick().set_axes(100, c.y);
    b.g.s.stick_y_rest = 100;
    b.keys({"2", " "});
    const Outcome out = b.run(main_menu, 1.0);
    if (c.keys_work) {
      EXPECT_EQ(out.went_to, Routine::start_phase);
      EXPECT_EQ(b.g.s.menu_choice, 1);
    } else {
      EXPECT_TRUE(out.deadline);  // the space was read but overridden too
      EXPECT_EQ(b.pc.keyboard().size(), 0u);
    }
  }
}

TEST(MainMenu, WithoutJoystickTheReadingsStayAtRestAndTheKeysWork) {
  RoutineBench b;  // no joystick: the stick reads 0, as its rest reading does
  b.keys({"8", " "});
  EXPECT_EQ(b.run(main_menu, 1.0).went_to, Routine::quit_screen);
  EXPECT_EQ(b.g.s.stick_y, 0);
}

TEST(MainMenu, ButtonOverridesTheStick) {
  RoutineBench b;
  b.pc.joystick().set_axes(100, 200);  // held down: "2" in every pass
  b.g.s.stick_y_rest = 100;
  b.pc.joystick().set_button(0, true, b.pc.time().now());
  const Outcome out = b.run(main_menu, 1.0);
  EXPECT_TRUE(out.went_to.has_value());
  EXPECT_EQ(b.g.s.key, " ");
  EXPECT_EQ(b.g.s.button_a, -1);
}

TEST(MainMenu, ButtonPressMadeBeforeTheMenuIsForgotten) {
  RoutineBench b;
  b.press_button_a();
  EXPECT_TRUE(b.run(main_menu, 0.5).deadline);
  EXPECT_EQ(b.g.s.button_a, 0);
}

// The red levels that palette entries 255 and 254 take, pass after pass.
TEST(MainMenu, LogoColoursPulseOneStepPerPassTurningAt63AndAt0) {
  RoutineBench b;
  b.g.s.logo_level_a = 61;  // left by the world update
  b.g.s.logo_dir_a = 0;
  b.g.s.logo_level_b = 5;   // set to 63 on entry
  b.g.s.logo_dir_b = 0;
  std::vector<int> a, bb;
  b.host.period = MachineTime::second / 10000;
  b.host.probe = [&](Pc& pc, Nanos) {
    const int la = pc.screen().palette()[255].r, lb = pc.screen().palette()[254].r;
    if (pc.screen().palette()[255].g != 0 || pc.screen().palette()[255].b != 0) ADD_FAILURE() << "255 is not a red";
    if (a.empty() || a.back() != la) a.push_back(la);
    if (bb.empty() || bb.back() != lb) bb.push_back(lb);
  };
  ASSERT_TRUE(b.run(main_menu, 0.9).deadline);
  // Both start black (the palette is reset on entry).
  ASSERT_GE(a.size(), 70u);
  EXPECT_EQ((std::vector<int>(a.begin(), a.begin() + 5)), (std::vector<int>{0, 62, 63, 62, 61}));
  EXPECT_EQ((std::vector<int>(bb.begin(), bb.begin() + 3)), (std::vector<int>{0, 62, 61}));
  // 254 falls to 0 and rises again from there.
  std::vector<int> tail;
  for (std::size_t i = 1; i < bb.size(); ++i)
    if (bb[i] == 0) tail.assign(bb.begin() + static_cast<long>(i) - 1, bb.begin() + static_cast<long>(i) + 2);
  EXPECT_EQ(tail, (std::vector<int>{1, 0, 1}));
  EXPECT_EQ(b.g.s.logo_level_a, static_cast<float>(a.back()));
}

TEST(MainMenu, ChoosingAGameStartsPhaseOneWithTwoSpareLivesAndNoScore) {
  RoutineBench b;
  GameState& s = b.g.s;
  s.phase = 4;
  s.lives = -1;
  s.score_1 = 2500;
  s.top_score = 12000;
  s.phase_ticks = 321;
  s.player_x = 200;
  s.player_y = 44;
  s.menu_choice = 1;
  s.pow_hits = 3;
  b.keys({" "});
  EXPECT_EQ(b.run(main_menu, 1.0).went_to, Routine::start_phase);
  EXPECT_EQ(s.phase, 1);
  EXPECT_EQ(s.lives, 2);
  EXPECT_EQ(s.score_1, 0);
  EXPECT_EQ(s.top_score, 12000);
  EXPECT_EQ(s.player_x, 40);
  EXPECT_EQ(s.player_y, 153);
  EXPECT_EQ(s.phase_ticks, 0);
  EXPECT_EQ(s.enemy1_on, 0);
  EXPECT_EQ(s.enemy2_on, 0);
  EXPECT_EQ(s.menu_choice, 1);  // the variant: game B
  EXPECT_EQ(s.pow_hits, 3);     // a used-up block stays used up
  EXPECT_EQ(s.fireball_on, 0);
}

TEST(MainMenu, ComingBackFromTheOptionsPutsTheCursorOnOptions) {
  RoutineBench b;
  b.keys({"2", "2", " "});
  ASSERT_EQ(b.run(main_menu, 1.0).went_to, Routine::options_screen);
  b.keys({" ", " "});  // the first pass only lights EXIT OPTIONS; the second leaves
  ASSERT_EQ(b.run(options_screen, 1.0).went_to, Routine::main_menu);
  ASSERT_TRUE(b.run(main_menu, 0.3).deadline);
  EXPECT_EQ(b.g.s.menu_choice, 4);
  EXPECT_EQ(shown_text(b.pc.screen(), 18, 14, 1).text, "*");
}

}  // namespace
}  // namespace qolt::testing
