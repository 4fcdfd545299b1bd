// The quit screen: the list of other games in the 80-column text mode, ended by any key.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "routine_bench.hpp"
#include "support/test_host.hpp"

namespace qolt::testing {
namespace {

const std::vector<std::string> quit_text = {
    " TRY THESE OTHER EXCITING GAMES FROM ZENTRAVEX:",
    "",
    "",
    " QOLT 2                                   ZOOP!",
    " GRAND PRIZE SKITTLES                     VORTEX",
    " DASH ACE                                 QOLT SUMS",
    "",
    "",
    "                         PRESS ANY KEY",
};

std::string trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

TEST(QuitScreen, ListsTheOtherGamesInRedAndMagentaOnEightyColumns) {
  RoutineBench b;
  b.keys({"x"});
  ASSERT_TRUE(b.run(quit_screen, 1.0).ended);
  const Screen& sc = b.pc.screen();
  ASSERT_EQ(sc.mode(), ScreenMode::text);
  EXPECT_EQ(sc.text_columns(), 80);
  const std::vector<std::string> lines = sc.text_lines();
  ASSERT_EQ(lines.size(), 25u);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(trimmed(lines[i]), i < quit_text.size() ? quit_text[i] : "") << "line " << i + 1;
  }
  // The right-hand titles start in column 43, the prompt in column 26.
  EXPECT_EQ(lines[3].substr(42, 5), "ZOOP!");
  EXPECT_EQ(lines[4].substr(42, 6), "VORTEX");
  EXPECT_EQ(lines[5].substr(42, 9), "QOLT SUMS");
  EXPECT_EQ(lines[8].substr(25, 13), "PRESS ANY KEY");
  EXPECT_EQ(sc.cell(1, 2).colour, 4);
  EXPECT_EQ(sc.cell(4, 2).colour, 5);
  EXPECT_EQ(sc.cell(9, 26).colour, 5);
  EXPECT_EQ(sc.cursor_row(), 10);
}

TEST(QuitScreen, AnyKeyEndsTheProgramAndAKeyAlreadyWaitingEndsItAtOnce) {
  for (const std::string& key : std::vector<std::string>{"Q", " ", "8", "q", std::string("\0;", 2)}) {
    SCOPED_TRACE("key '" + key + "'");
    RoutineBench b;
    b.pc.keyboard().push(key);
    Nanos shown = -1;  // when the prompt was on the screen
    b.host.period = MachineTime::second / 100000;
    b.host.probe = [&](Pc& pc, Nanos now) {
      if (shown < 0 && pc.screen().mode() == ScreenMode::text && pc.screen().cursor_row() == 10) shown = now;
    };
    ASSERT_TRUE(b.run(quit_screen, 5.0).ended);
    ASSERT_GE(shown, 0);
    EXPECT_LT(b.pc.time().now() - shown, MachineTime::second / 10000);
    EXPECT_EQ(b.g.s.key, key);
    EXPECT_EQ(b.pc.keyboard().size(), 0u);  // the key is used up
  }
}

TEST(QuitScreen, WaitsForAKeyHoweverLongItTakes) {
  RoutineBench b;
  const Nanos key_at = b.pc.time().now() + 30 * MachineTime::second;
  b.host.probe = [&](Pc& pc, Nanos now) {
    if (now >= key_at && pc.keyboard().size() == 0 && b.g.s.key.empty()) pc.keyboard().push("z");
  };
  const Outcome out = b.run(quit_screen, 60.0);
  ASSERT_TRUE(out.ended);
  EXPECT_GE(b.pc.time().now(), key_at);
  EXPECT_LT(b.pc.time().now(), key_at + MachineTime::second / 100);
  EXPECT_EQ(b.g.s.key, "z");
}

// The whole way there in the real program: QUIT from the menu, the text as the state dump
// shows it, and the end of the program at the key.
TEST(QuitScreen, ReachedFromTheMenuShowsItsTextAndEndsAtTheKey) {
  const HeadlessRun run = run_headless(
      "9.0 key 8\n"
      "9.2 key space\n"
      "10.5 state quit.json\n"
      "11.0 key space\n"
      "12.0 state after.json\n"
      "13.0 end\n");
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string state = run.file("quit.json");
  EXPECT_EQ(json_string(state, "mode"), "text");
  EXPECT_EQ(json_number(state, "menu_choice"), 5);
  for (const std::string& line : quit_text) {
    EXPECT_NE(state.find("\"" + line + std::string(80 - line.size(), ' ') + "\""), std::string::npos) << line;
  }
  EXPECT_FALSE(std::filesystem::exists(run.dir / "after.json"));  // ended at the key
}

}  // namespace
}  // namespace qolt::testing
