// How the program takes what a careless or hostile user gives it: files it cannot read or
// write, options that conflict, outputs that would overwrite the script or each other. Each
// is refused with status 2 and a message naming the file or the option, and nothing of the
// user's is changed.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/temp_dir.hpp"
#include "support/test_host.hpp"

namespace qolt {
namespace {

namespace fs = std::filesystem;
using testing::read_file;

struct Outcome {
  int status = -1;
  std::string err;
};

// Runs the real program in `dir` with `args` (as a shell would split them), with no display.
// A run that hangs is ended after two minutes (status 124): the test fails rather than waits.
Outcome run_in(const fs::path& dir, const std::string& args) {
  const std::string cmd = "cd '" + dir.string() + "' && SDL_VIDEODRIVER=no-such-display timeout 120 '" +
                          std::string(QOLT_BINARY) + "' " + args + " > /dev/null 2> stderr.txt";
  const int rc = std::system(cmd.c_str());
  Outcome o;
  o.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  o.err = read_file(dir / "stderr.txt");
  return o;
}

// Into play, so that the trace and the sound have something in them.
const char* const play_script = "0 joystick 75 75\n4.5 key space\n9 end\n";

class RunnerFailures : public ::testing::Test {
 protected:
  void SetUp() override {
    { std::ofstream(folder_ / "script.txt") << play_script; }
    fs::create_directory(folder_ / "a-folder");
    fs::create_symlink("script.txt", folder_ / "link.txt");
    ASSERT_EQ(::mkfifo((folder_ / "a-fifo").c_str(), 0600), 0);
    // Just past the bound, without taking the disk space (a sparse file).
    { std::ofstream(folder_ / "huge.txt"); }
    fs::resize_file(folder_ / "huge.txt", (64u << 20) + 1);
  }

  testing::TempDir folder_{"runner-failures"};
};

TEST_F(RunnerFailures, EachIsRefusedWithStatus2AndAMessageAndTheScriptIsKept) {
  struct Case {
    const char* args;
    const char* script;  // written to s.txt first when given
    const char* message;  // what stderr starts with
  };
  const Case cases[] = {
      // Outputs that cannot be written, told after their last write and close.
      {"--headless --script s.txt", "1 state /dev/full\n", "qolt: cannot write /dev/full: No space left on device\n"},
      {"--headless --script s.txt", "1 screenshot /dev/full\n", "qolt: cannot write /dev/full: No space left on device\n"},
      {"--headless --script script.txt --trace /dev/full", nullptr, "qolt: cannot write /dev/full: No space left on device\n"},
      {"--headless --script script.txt --audio /dev/full", nullptr, "qolt: cannot write /dev/full: No space left on device\n"},
      {"--headless --script s.txt", "1 state a-folder\n", "qolt: cannot create a-folder: Is a directory\n"},
      // Scripts that are no regular file, or too large, refused before a byte is read.
      {"--headless --script a-folder", nullptr, "qolt: cannot read script a-folder: it is a folder\n"},
      {"--headless --script /proc/self/mem", nullptr, "qolt: cannot read script /proc/self/mem: Input/output error\n"},
      {"--headless --script /dev/zero", nullptr, "qolt: cannot read script /dev/zero: not a regular file\n"},
      {"--headless --script a-fifo", nullptr, "qolt: cannot read script a-fifo: not a regular file\n"},
      {"--headless --script huge.txt", nullptr, "qolt: cannot read script huge.txt: larger than 64 MiB\n"},
      {"--headless --script missing.txt", nullptr, "qolt: cannot read script missing.txt: No such file or directory\n"},
      // Outputs that are the script, or one another.
      {"--headless --script script.txt --trace script.txt", nullptr, "qolt: --trace script.txt is the script itself\n"},
      {"--headless --script script.txt --trace ./script.txt", nullptr, "qolt: --trace ./script.txt is the script itself\n"},
      {"--headless --script script.txt --audio link.txt", nullptr, "qolt: --audio link.txt is the script itself\n"},
      {"--headless --script script.txt --trace t --audio a-folder/../t", nullptr,
       "qolt: --trace and --audio name the same file a-folder/../t\n"},
      {"--headless --script s.txt", "1 state s.txt\n", "qolt: script 1: state s.txt would be written over the script itself\n"},
      {"--headless --script s.txt --trace t.jsonl", "1 screenshot t.jsonl\n",
       "qolt: script 1: screenshot t.jsonl is the --trace file\n"},
      // Empty names.
      {"--headless --script script.txt --trace ''", nullptr, "qolt: --trace: needs a name, not an empty one\n"},
      {"--headless --script script.txt --audio ''", nullptr, "qolt: --audio: needs a name, not an empty one\n"},
      {"--headless --script ''", nullptr, "qolt: --script: needs a name, not an empty one\n"},
      {"--dump-sprites ''", nullptr, "qolt: --dump-sprites: needs a name, not an empty one\n"},
      {"--record ''", nullptr, "qolt: --record: needs a name, not an empty one\n"},
      // Modes that conflict.
      {"--headless --script script.txt --trace t --dump-sprites d", nullptr, "qolt: --headless excludes --dump-sprites\n"},
      {"--dump-sprites d --speed 2", nullptr, "qolt: --speed excludes --dump-sprites\n"},
      {"--headless --script script.txt --scale 2", nullptr, "qolt: --scale excludes --headless\n"},
      {"--trace t", nullptr, "qolt: --trace requires --headless\n"},
      {"--headless", nullptr, "qolt: --headless requires --script\n"},
      {"--headless --script script.txt extra", nullptr, "qolt: The following argument was not expected: extra\n"},
      // Numbers are plain decimals.
      {"--scale 0x4", nullptr, "qolt: --scale needs a whole number from 1 to 16, not '0x4'\n"},
      {"--scale ' 3'", nullptr, "qolt: --scale needs a whole number from 1 to 16, not ' 3'\n"},
      {"--scale 3.0", nullptr, "qolt: --scale needs a whole number from 1 to 16, not '3.0'\n"},
      {"--speed 0x1p-3", nullptr, "qolt: --speed needs a factor from 0.01 to 1000, not '0x1p-3'\n"},
      {"--speed 1e1", nullptr, "qolt: --speed needs a factor from 0.01 to 1000, not '1e1'\n"},
      {"--headless --script script.txt --start-time ''", nullptr,
       "qolt: --start-time needs a time of day HH:MM:SS or HH:MM:SS.f with 1 to 9 decimals, not ''\n"},
      {"--headless --script script.txt --start-time 12:00:00.1234567890", nullptr,
       "qolt: --start-time needs a time of day HH:MM:SS or HH:MM:SS.f with 1 to 9 decimals, not '12:00:00.1234567890'\n"},
      // Keys that the PC's keyboard does not give.
      {"--headless --script s.txt", "1 key \\x00\n", "script 1: unknown key '\\x00'\n"},
      {"--headless --script s.txt", "1 key \\x00\\x00\n", "script 1: unknown key '\\x00\\x00'\n"},
  };
  for (const Case& c : cases) {
    if (c.script) {
      std::ofstream(folder_ / "s.txt") << c.script;
    }
    const Outcome o = run_in(folder_.path(), c.args);
    EXPECT_EQ(o.status, 2) << c.args << " " << (c.script ? c.script : "");
    EXPECT_EQ(o.err.substr(0, std::string(c.message).size()), c.message) << c.args << " " << (c.script ? c.script : "");
    EXPECT_EQ(read_file(folder_ / "script.txt"), play_script) << c.args;
    if (c.script) {
      EXPECT_EQ(read_file(folder_ / "s.txt"), c.script) << c.args;
    }
  }
  EXPECT_FALSE(fs::exists(folder_ / "d")) << "the sprites were dumped all the same";
}

// A trace that cannot be written stops the run where it fails, not at the end: the state line
// two minutes in is never reached, and the failure is told once.
TEST_F(RunnerFailures, ATraceThatCannotBeWrittenStopsTheRunThere) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  { std::ofstream(folder_ / "long.txt") << "0 joystick 75 75\n4.5 key space\n120 state late.json\n121 end\n"; }
  const Outcome o = run_in(folder_.path(), "--headless --script long.txt --trace /dev/full");
  EXPECT_EQ(o.status, 2);
  EXPECT_EQ(o.err, "qolt: cannot write /dev/full: No space left on device\n");
  EXPECT_FALSE(fs::exists(folder_ / "late.json"));
}

// What stands where an output would go and is not the run's to replace: the save state the
// run starts from, a FIFO, a folder or a device at a save's name, a FIFO that nothing reads.
// Each is refused with status 2 before the run writes anything, and is left as it was.
TEST_F(RunnerFailures, WhatIsNotTheRunsToReplaceIsRefusedBeforeItStarts) {
  { std::ofstream(folder_ / "mk.txt") << "0 joystick 75 75\n2 save st.qsave\n3 end\n"; }
  ASSERT_EQ(run_in(folder_.path(), "--headless --script mk.txt").status, 0);
  const std::string state = read_file(folder_ / "st.qsave");
  ASSERT_GT(state.size(), 1000u);
  fs::create_symlink("st.qsave", folder_ / "st-link.qsave");
  fs::create_symlink("missing.qsave", folder_ / "dangling.qsave");
  struct Case {
    const char* args;
    const char* script;   // written to s.txt first when given
    const char* message;  // stderr, whole
  };
  const Case cases[] = {
      // The state the run starts from (--load, or a recording's 'from' line).
      {"--headless --script script.txt --load st.qsave --trace st.qsave", nullptr,
       "qolt: --trace st.qsave is the save state the run starts from\n"},
      {"--headless --script script.txt --load st.qsave --audio st-link.qsave", nullptr,
       "qolt: --audio st-link.qsave is the save state the run starts from\n"},
      {"--headless --script s.txt --load st.qsave", "5 screenshot st.qsave\n",
       "qolt: script 1: screenshot st.qsave would be written over the save state the run starts from\n"},
      {"--headless --script s.txt --load st.qsave", "5 state ./st.qsave\n",
       "qolt: script 1: state ./st.qsave would be written over the save state the run starts from\n"},
      {"--headless --script s.txt --load st-link.qsave", "5 save st.qsave\n",
       "qolt: script 1: save st.qsave would be written over the save state the run starts from\n"},
      {"--headless --script s.txt --trace st.qsave", "0 from st.qsave\n5 end\n",
       "qolt: --trace st.qsave is the save state the run starts from\n"},
      {"--headless --script s.txt", "0 from st.qsave\n5 save st-link.qsave\n",
       "qolt: script 2: save st-link.qsave would be written over the save state the run starts from\n"},
      // A save replaces only a file (or the file a link leads to).
      {"--headless --script s.txt", "1 save a-fifo\n", "qolt: script 1: save a-fifo is a FIFO, not a file to save over\n"},
      {"--headless --script s.txt", "1 save a-folder\n",
       "qolt: script 1: save a-folder is a folder, not a file to save over\n"},
      {"--headless --script s.txt", "1 save dangling.qsave\n",
       "qolt: script 1: save dangling.qsave is a link that leads to nothing, not a file to save over\n"},
      // An output that is a FIFO nothing reads would hold the run up for ever.
      {"--headless --script script.txt --trace a-fifo", nullptr,
       "qolt: cannot create a-fifo: a FIFO that nothing reads (start its reader first)\n"},
      {"--headless --script script.txt --audio a-fifo", nullptr,
       "qolt: cannot create a-fifo: a FIFO that nothing reads (start its reader first)\n"},
      {"--headless --script s.txt", "1 screenshot a-fifo\n2 end\n",
       "qolt: cannot create a-fifo: a FIFO that nothing reads (start its reader first)\n"},
      {"--headless --script s.txt", "1 state a-fifo\n2 end\n",
       "qolt: cannot create a-fifo: a FIFO that nothing reads (start its reader first)\n"},
  };
  for (const Case& c : cases) {
    if (c.script) std::ofstream(folder_ / "s.txt") << c.script;
    const Outcome o = run_in(folder_.path(), c.args);
    EXPECT_EQ(o.status, 2) << c.args << " " << (c.script ? c.script : "");
    EXPECT_EQ(o.err, c.message) << c.args << " " << (c.script ? c.script : "");
    EXPECT_TRUE(read_file(folder_ / "st.qsave") == state) << c.args << ": the state the run starts from was changed";
    EXPECT_TRUE(fs::is_symlink(folder_ / "st-link.qsave"));
    EXPECT_TRUE(fs::is_fifo(folder_ / "a-fifo")) << c.args;
    EXPECT_TRUE(fs::is_directory(folder_ / "a-folder")) << c.args;
    EXPECT_FALSE(fs::exists(folder_ / "missing.qsave")) << c.args;
    EXPECT_EQ(read_file(folder_ / "script.txt"), play_script) << c.args;
  }
}

TEST_F(RunnerFailures, WhatIsNowAcceptedRunsAsMeant) {
  struct Case {
    const char* args;
    const char* script;
    const char* file;  // a file the run writes
  };
  const Case cases[] = {
      {"--headless --script s.txt", "1 screenshot shot#1.png\n", "shot#1.png"},
      {"--headless --script s.txt", "1 screenshot \"my shot.png\"\n", "my shot.png"},
      {"--headless --script s.txt --start-time 12:00:00.123", "1 state s.json\n", "s.json"},
      {"--headless --script s.txt --start-time 12:00:00.5 --speed 1.25", "1 state s.json\n", "s.json"},
      // A later state line may replace an earlier one's file.
      {"--headless --script s.txt", "1 state s.json\n2 state s.json\n", "s.json"},
      // A save through a link replaces the file it leads to; the link stays.
      {"--headless --script s.txt", "0 joystick 75 75\n1 save slot-link.qsave\n", "slot.qsave"},
  };
  std::ofstream(folder_ / "slot.qsave") << "the last save";
  fs::create_symlink("slot.qsave", folder_ / "slot-link.qsave");
  for (const Case& c : cases) {
    std::ofstream(folder_ / "s.txt") << c.script;
    const Outcome o = run_in(folder_.path(), c.args);
    EXPECT_EQ(o.status, 0) << c.args << " " << c.script << o.err;
    EXPECT_EQ(o.err, "") << c.args;
    EXPECT_TRUE(fs::exists(folder_ / c.file)) << c.args << " " << c.script;
    if (std::string(c.file) != "slot.qsave") fs::remove(folder_ / c.file);
  }
  EXPECT_TRUE(fs::is_symlink(folder_ / "slot-link.qsave"));
  EXPECT_EQ(read_file(folder_ / "slot.qsave").rfind("QOLTSAVE", 0), 0u);
}

}  // namespace
}  // namespace qolt
