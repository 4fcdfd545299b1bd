// A whole session of the real program, headless: start-up, the menu, the options screen with
// every picture and both tunes, a game A with a life lost to an enemy, "Q" back to the menu,
// and the quit screen ended by a key.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_host.hpp"

namespace qolt::testing {
namespace {

// Sound samples of the recorded run (16-bit mono at 44100 a second after a 44-byte header).
struct Recording {
  std::string bytes;
  bool sounds_between(double from, double to) const {
    for (std::size_t i = static_cast<std::size_t>(from * 44100); i < static_cast<std::size_t>(to * 44100); ++i) {
      const std::size_t at = 44 + 2 * i;
      if (at + 1 >= bytes.size()) return false;
      if (bytes[at] != 0 || bytes[at + 1] != 0) return true;
    }
    return false;
  }
};

TEST(FullSession, StartMenuOptionsGameLostLifeQuitToMenuAndQuit) {
  std::ostringstream script;
  // The menu is up well before this; GAME A -> GAME B -> OPTIONS, chosen.
  script << "9.0 key 2\n9.2 key 2\n9.4 key space\n";
  script << "10.0 key 2\n";  // EXIT OPTIONS (lit on the first pass) -> PICTURE TEST
  for (int n = 0; n <= 24; ++n) {
    const double t = 10.5 + 0.3 * n;
    script << t << " key space\n" << t + 0.15 << " screenshot pic" << n << ".png\n" << t + 0.2 << " key 6\n";
  }
  script << "18.4 key 2\n18.6 key space\n";              // SOUND TEST, tune 0
  script << "26.0 key 6\n26.2 key space\n";              // tune 1
  script << "34.0 key 2\n34.2 key space\n";              // EXIT OPTIONS
  script << "35.0 state options_left.json\n35.0 screenshot menu_again.png\n";
  script << "35.5 key 8\n35.7 key 8\n35.9 key space\n";  // OPTIONS -> GAME B -> GAME A, chosen
  // The player stands still at the start until an enemy walks into him; the phase starts
  // again, and during its banner "Q" is pressed (held: the first one the frame's first key
  // read takes).
  script << "51.5 key Q\n51.6 key Q\n51.7 key Q\n";
  script << "60.0 state menu.json\n";
  script << "60.5 key 8\n60.7 key space\n";              // GAME A -> QUIT, chosen
  script << "61.5 state quit.json\n";
  script << "62.0 key x\n";
  script << "63.0 state after.json\n64.0 end\n";
  const HeadlessRun run = run_headless(script.str(), "--audio sound.wav --trace trace.jsonl", "session");
  ASSERT_EQ(run.status, 0) << run.err;

  // Picture test: each of the 24 pictures looks different, and none like the empty 24.
  std::set<std::string> pictures;
  for (int n = 0; n <= 24; ++n) {
    const std::string png = run.file("pic" + std::to_string(n) + ".png");
    ASSERT_FALSE(png.empty()) << "picture " << n;
    pictures.insert(png);
  }
  EXPECT_EQ(pictures.size(), 25u);

  // Sound test: tune 1 at 18.6 s, then tune 2 at 26.2 s; silence before each.
  Recording sound{run.file("sound.wav")};
  EXPECT_FALSE(sound.sounds_between(17.0, 18.5));
  EXPECT_TRUE(sound.sounds_between(18.6, 19.5));
  EXPECT_FALSE(sound.sounds_between(25.0, 26.1));
  EXPECT_TRUE(sound.sounds_between(26.2, 27.0));

  const std::string left = run.file("options_left.json");
  EXPECT_EQ(json_number(left, "menu_choice"), 4);  // back on OPTIONS
  EXPECT_EQ(json_number(left, "options_choice"), 3);
  EXPECT_EQ(json_number(left, "picture_number"), 0);  // left with space: numbers reset
  EXPECT_EQ(json_number(left, "tune_number"), 0);

  // The trace, one line per world update: the player was caught once in game A (one spare
  // life left, still phase 1), and "Q" brought him back to the menu after that.
  const std::vector<std::string> trace = run.lines("trace.jsonl");
  double caught_at = -1;
  for (const std::string& line : trace) {
    EXPECT_GE(json_number(line, "lives"), 1);
    if (caught_at < 0 && json_number(line, "lives") == 1) {
      caught_at = json_number(line, "n");
      EXPECT_EQ(json_number(line, "phase"), 1);
      EXPECT_EQ(json_number(line, "menu_choice"), 0);
    }
  }
  EXPECT_GT(caught_at, 0);
  const std::string menu = run.file("menu.json");
  EXPECT_EQ(json_string(menu, "mode"), "graphics");
  EXPECT_GT(json_number(menu, "n"), caught_at);
  EXPECT_EQ(json_number(menu, "lives"), 2);  // set again on entering the menu
  EXPECT_EQ(json_number(menu, "score_1"), 0);
  EXPECT_EQ(json_number(menu, "menu_choice"), 0);
  EXPECT_EQ(json_number(menu, "top_score"), 10000);
  EXPECT_EQ(json_number(trace.back(), "n"), json_number(menu, "n"));  // no play since

  const std::string quit = run.file("quit.json");
  EXPECT_EQ(json_string(quit, "mode"), "text");
  EXPECT_NE(quit.find("PRESS ANY KEY"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(run.dir / "after.json"));  // the key ended the program
}

}  // namespace
}  // namespace qolt::testing
