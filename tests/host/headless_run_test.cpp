// The headless runner end to end: the real program driven by a script, its screenshots,
// states and traces, its determinism, and its refusals.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/screen.hpp"
#include "support/png_read.hpp"
#include "support/test_host.hpp"

namespace qolt {
namespace {

using testing::HeadlessRun;
using testing::run_headless;

// True if the text starting at (row, column) shows in `colour` on black, glyph for glyph.
bool shows_text(const testing::IndexedPng& img, int row, int column, const std::string& text, int colour) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const Glyph& g = glyph(static_cast<unsigned char>(text[i]));
    const int x0 = (column - 1 + static_cast<int>(i)) * 8, y0 = (row - 1) * 8;
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) {
        const int want = (g[static_cast<std::size_t>(y)] & (0x80 >> x)) ? colour : 0;
        if (img.at(x0 + x, y0 + y) != want) return false;
      }
  }
  return true;
}

// Starts game A from the menu (a space once the opening animation is over) and looks at the
// phase banner and then at the status line of play.
const char* phase_one_script =
    "0 joystick 75 75\n"
    "4.5 key space\n"
    "7 screenshot banner.png\n"
    "7 state banner.json\n"
    "15 screenshot play.png\n"
    "15 end\n";

TEST(HeadlessRun, ShowsThePhaseBannerAndThenThePhaseOnTheStatusLine) {
  const HeadlessRun run = run_headless(phase_one_script, "--trace trace.jsonl", "banner");
  ASSERT_EQ(run.status, 0) << run.err;
  const auto banner = testing::read_indexed_png((run.dir / "banner.png").string());
  ASSERT_TRUE(banner.ok);
  EXPECT_EQ(banner.width, 320);
  EXPECT_EQ(banner.height, 200);
  EXPECT_TRUE(shows_text(banner, 10, 16, "PHASE = 1 ", 15));
  const auto play = testing::read_indexed_png((run.dir / "play.png").string());
  ASSERT_TRUE(play.ok);
  EXPECT_TRUE(shows_text(play, 1, 30, "P = 1 ", 15));
  EXPECT_TRUE(shows_text(play, 1, 17, "TOP", 12));
  EXPECT_TRUE(shows_text(play, 1, 20, " 10000 ", 15));
  EXPECT_FALSE(shows_text(play, 10, 16, "PHASE", 15)) << "the banner is gone in play";

  const std::string state = run.file("banner.json");
  EXPECT_EQ(testing::json_number(state, "phase"), 1);
  EXPECT_EQ(testing::json_string(state, "mode"), "graphics");
  EXPECT_EQ(testing::json_string(state, "tune_2"), "MFL4O2GD9GD9G9D9G9B9O3D..CO2A9O3CO2A9O3C9O2A9G9A9D");
  const auto trace = run.lines("trace.jsonl");
  ASSERT_GT(trace.size(), 50u);
  EXPECT_EQ(testing::json_number(trace.back(), "n"), static_cast<double>(trace.size()));
}

TEST(HeadlessRun, TheSameScriptGivesTheSameFilesBitForBit) {
  const HeadlessRun a = run_headless(phase_one_script, "--trace trace.jsonl --audio sound.wav", "same-a");
  const HeadlessRun b = run_headless(phase_one_script, "--trace trace.jsonl --audio sound.wav", "same-b");
  ASSERT_EQ(a.status, 0) << a.err;
  ASSERT_EQ(b.status, 0) << b.err;
  for (const char* f : {"banner.png", "play.png", "banner.json", "trace.jsonl", "sound.wav"}) {
    EXPECT_FALSE(a.file(f).empty()) << f;
    EXPECT_EQ(a.file(f), b.file(f)) << f;
  }
}

TEST(HeadlessRun, ARunEndsAfterItsLastEventAndTellsTheVirtualTime) {
  const HeadlessRun run = run_headless("2.5 state s.json\n", "", "last");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.file("s.json").find("\"t\":2.5"), std::string::npos);
}

// A trace line is written as a world update starts, at the end of the reading before it. An
// input stamped at exactly the line's t has been seen by that reading and shows in the line;
// one stamped a nanosecond later shows only after it. Scripts that answer a trace rely on both.
TEST(HeadlessRun, AnInputAtATraceLinesTimeShowsInThatLineAndOneANanosecondLaterAfterIt) {
  const std::string jump_right =
      "0 joystick 75 75\n"
      "4.5 key space\n"
      "11 joystick 200 75\n"
      "11.5 button b down\n"
      "12 button b up\n";
  const HeadlessRun plain = run_headless(jump_right + "13 end\n", "--trace trace.jsonl", "stamp-plain");
  ASSERT_EQ(plain.status, 0) << plain.err;
  const auto lines = plain.lines("trace.jsonl");
  // The landing: the first line back on the floor after the figure was in the air.
  std::size_t landing = 0;
  bool in_air = false;
  for (std::size_t i = 0; i < lines.size() && landing == 0; ++i) {
    const bool on_floor = testing::json_number(lines[i], "player_y") == 153;
    if (!on_floor) in_air = true;
    if (on_floor && in_air) landing = i;
  }
  ASSERT_GT(landing, 0u) << "the jump lands within the run";
  ASSERT_EQ(testing::json_number(lines[landing], "stick_x"), 200);
  // The line's t as written: whole seconds and nine decimals, from which t + 1 ns is exact.
  const std::string key = "\"t\":";
  const auto at = lines[landing].find(key) + key.size();
  const std::string t = lines[landing].substr(at, lines[landing].find_first_of(",}", at) - at);
  ASSERT_EQ(t.size() - t.find('.'), 10u) << t;
  std::string just_after = t;
  for (std::size_t i = just_after.size() - 1; just_after[i] != '.'; --i) {
    if (just_after[i] != '9') {
      ++just_after[i];
      break;
    }
    just_after[i] = '0';
  }
  ASSERT_NE(just_after.substr(just_after.find('.')), ".000000000") << "no carry into the seconds";
  const double landing_x = testing::json_number(lines[landing], "player_x");

  struct Case {
    std::string stamp;
    double stick_x_in_line, x_in_line;
  };
  for (const Case& c : {Case{t, 75, landing_x - 2}, Case{just_after, 200, landing_x}}) {
    SCOPED_TRACE("stick let go at " + c.stamp);
    const HeadlessRun run =
        run_headless(jump_right + c.stamp + " joystick 75 75\n13 end\n", "--trace trace.jsonl", "stamp");
    ASSERT_EQ(run.status, 0) << run.err;
    const auto got = run.lines("trace.jsonl");
    ASSERT_GT(got.size(), landing + 1);
    for (std::size_t i = 0; i < landing; ++i) ASSERT_EQ(got[i], lines[i]) << "line " << i + 1;
    EXPECT_EQ(testing::json_number(got[landing], "stick_x"), c.stick_x_in_line);
    EXPECT_EQ(testing::json_number(got[landing], "player_x"), c.x_in_line);
    EXPECT_EQ(testing::json_number(got[landing + 1], "stick_x"), 75) << "seen by the next line in any case";
  }
}

TEST(HeadlessRun, BadScriptsAndOptionsStopBeforeTheRunWithStatus2) {
  struct Case {
    const char* script;
    const char* args;
    const char* message;
  };
  const Case cases[] = {
      {"1 key q\n0 key q\n", "", "script 2: time 0 goes backwards"},
      {"1 fly\n", "", "script 1: unknown command 'fly'"},
      {"1 end\n", "--bogus", "qolt: The following argument was not expected: --bogus"},
      {"1 end\n", "--start-time 25:00:00", "qolt: --start-time needs a time of day HH:MM:SS or HH:MM:SS.f with 1 to 9 decimals, not '25:00:00'"},
      {"1 end\n", "--speed 0", "qolt: --speed needs a factor from 0.01 to 1000"},
      {"1 end\n", "--trace /nonexistent/dir/t.jsonl", "qolt: cannot create /nonexistent/dir/t.jsonl"},
      {"1 end\n", "--audio /nonexistent/dir/s.wav", "qolt: cannot create /nonexistent/dir/s.wav"},
      {"0 joystick 75 75\n50000 end\n", "--audio s.wav", "qolt: the script runs to 50000 s, longer than the sound a WAV file holds"},
  };
  for (const Case& c : cases) {
    const HeadlessRun run = run_headless(c.script, c.args, "bad");
    EXPECT_EQ(run.status, 2) << c.script << c.args;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  }
}

// Runs the headless runner on a script in a fresh folder and returns its peak resident memory in
// KiB (-1 if it did not exit with status 0). Extra words that are not options name files in the
// folder. The folder is removed again.
long peak_kib_of_run(const std::string& script, const std::vector<std::string>& extra, const std::string& name) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                    ("qolt-test-" + std::to_string(::getpid()) + "-" + name);
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  struct Cleanup {
    std::filesystem::path dir;
    ~Cleanup() { std::filesystem::remove_all(dir); }
  } cleanup{dir};
  { std::ofstream((dir / "script.txt").string()) << script; }
  std::vector<std::string> args = {QOLT_BINARY, "--headless", "--script", (dir / "script.txt").string()};
  for (const std::string& e : extra) args.push_back(e.starts_with("--") ? e : (dir / e).string());
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  rusage usage{};
  if (pid < 0 || ::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return usage.ru_maxrss;
}

// The sound is written as it is made: a run with --audio holds no more memory than the same run
// without it, however long it is (a quarter of an hour here: 80 MB of samples).
TEST(HeadlessRun, SoundGoesToTheFileAsItIsMadeSoMemoryStaysFlat) {
  std::string script = "0 joystick 75 75\n4.5 key space\n";
  for (int t = 10; t < 900; t += 3) script += std::to_string(t) + (t % 2 ? " joystick 20 75\n" : " joystick 130 75\n");
  script += "900 end\n";
  const long plain = peak_kib_of_run(script, {}, "flat-plain");
  const long sound = peak_kib_of_run(script, {"--audio", "sound.wav"}, "flat-sound");
  ASSERT_GT(plain, 0);
  ASSERT_GT(sound, 0);
  EXPECT_LT(sound, plain + 2048) << "peak memory " << sound << " KiB with --audio, " << plain << " KiB without";
}

}  // namespace
}  // namespace qolt