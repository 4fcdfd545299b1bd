// Stopping a long headless run with Ctrl+C or SIGTERM: it stops at the next world update with
// every output whole and the conventional status, and on a terminal it shows how far it got.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_dir.hpp"
#include "support/test_host.hpp"

namespace qolt {
namespace {

namespace fs = std::filesystem;
using testing::read_file;

// The program, started in `dir` with `args`; stderr goes to `stderr_fd` (or to a file).
pid_t start_program(const fs::path& dir, const std::vector<std::string>& args, int stderr_fd = -1) {
  std::vector<std::string> argv_text = {QOLT_BINARY};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);
  const std::string err_path = (dir / "stderr.txt").string();
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(dir.c_str()) != 0) ::_exit(127);
    const int err = stderr_fd >= 0 ? stderr_fd : ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(err, STDERR_FILENO);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, STDOUT_FILENO);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  return pid;
}

// Sleeps in small steps until `ready` holds, for at most 60 s.
template <typename Ready>
bool wait_until(Ready ready) {
  for (int i = 0; i < 6000; ++i) {
    if (ready()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

int exit_status(pid_t pid) {
  int rc = 0;
  if (::waitpid(pid, &rc, 0) != pid) return -1;
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : 1000 + WTERMSIG(rc);
}

std::uint32_t u32_at(const std::string& bytes, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
  return v;
}

// Into play at once, then virtual hours of it (as many as a sound file holds): only a signal
// ends this run.
const char* const endless_play = "0 joystick 75 75\n4.5 key space\n40000 end\n";
// The same for virtual years (a run without a sound file).
const char* const years_of_play = "0 joystick 75 75\n4.5 key space\n1000000000 end\n";

TEST(RunnerStop, ASignalStopsTheRunWithEveryOutputWholeAndTheConventionalStatus) {
  struct Case {
    int signal_number;
    int status;
    const char* script;
    const char* ready_file;  // the run is under way once this file has something in it
  };
  const Case cases[] = {
      {SIGTERM, 143, endless_play, "trace.jsonl"},
      {SIGINT, 130, endless_play, "trace.jsonl"},
      {SIGHUP, 129, endless_play, "trace.jsonl"},   // the terminal closed
      {SIGQUIT, 131, endless_play, "trace.jsonl"},  // Ctrl+backslash
      // In the title and menu the game makes no world update: the run stops all the same.
      {SIGTERM, 143, "1 state ready.json\n40000 end\n", "ready.json"},
  };
  for (const Case& c : cases) {
    const testing::TempDir folder("runner-stop");
    { std::ofstream(folder / "script.txt") << c.script; }
    const pid_t pid = start_program(folder.path(), {"--headless", "--script", "script.txt", "--trace", "trace.jsonl",
                                                    "--audio", "sound.wav"});
    ASSERT_GT(pid, 0);
    const fs::path ready = folder / c.ready_file;
    const bool started = wait_until([&] { return fs::exists(ready) && fs::file_size(ready) > 0; });
    ::kill(pid, c.signal_number);
    const int status = exit_status(pid);
    ASSERT_TRUE(started) << c.script;
    EXPECT_EQ(status, c.status) << c.script << read_file(folder / "stderr.txt");
    EXPECT_EQ(read_file(folder / "stderr.txt"), "") << c.script;

    // The trace ends on a whole line, each line one object.
    const std::string trace = read_file(folder / "trace.jsonl");
    if (!trace.empty()) {
      EXPECT_EQ(trace.back(), '\n') << c.script;
      std::size_t from = 0;
      for (std::size_t nl = trace.find('\n'); nl != std::string::npos; from = nl + 1, nl = trace.find('\n', from)) {
        ASSERT_GT(nl, from);
        EXPECT_EQ(trace[from], '{');
        EXPECT_EQ(trace[nl - 1], '}');
      }
    }
    // The sound of what was played: a WAV whose sizes agree with the file's.
    const std::string wav = read_file(folder / "sound.wav");
    ASSERT_GE(wav.size(), 44u) << c.script;
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    EXPECT_EQ(u32_at(wav, 4), wav.size() - 8);
    EXPECT_EQ(wav.substr(36, 4), "data");
    EXPECT_EQ(u32_at(wav, 40), wav.size() - 44);
    EXPECT_GT(wav.size(), 44u + 2 * 44'100) << "at least the first virtual second";
  }
}

// Killed outright (SIGKILL, or a power cut), a run leaves a sound file that reads: its
// header counts all but about the last second of what is in it.
TEST(RunnerStop, KilledOutrightTheSoundFileStillReads) {
  const testing::TempDir folder("runner-kill");
  { std::ofstream(folder / "script.txt") << endless_play; }
  const pid_t pid = start_program(folder.path(), {"--headless", "--script", "script.txt", "--audio", "sound.wav"});
  ASSERT_GT(pid, 0);
  const fs::path wav_path = folder / "sound.wav";
  const std::uintmax_t enough = 44 + 2 * 44'100 * 10;  // ten virtual seconds
  const bool started = wait_until([&] { return fs::exists(wav_path) && fs::file_size(wav_path) > enough; });
  ::kill(pid, SIGKILL);
  EXPECT_EQ(exit_status(pid), 1000 + SIGKILL);
  ASSERT_TRUE(started);
  const std::string wav = read_file(wav_path);
  ASSERT_GE(wav.size(), 44u);
  EXPECT_EQ(wav.substr(0, 4), "RIFF");
  const std::uint32_t data = u32_at(wav, 40);
  EXPECT_EQ(u32_at(wav, 4), 36 + data);
  EXPECT_LE(data, wav.size() - 44);
  EXPECT_GE(data + 2 * 44'100 + 65'536, wav.size() - 44) << "more than a second and a block left out of the header";
}

TEST(RunnerStop, OnATerminalALongRunShowsHowFarItGotOnOneLine) {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  const int terminal = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  const testing::TempDir folder("runner-progress");
  { std::ofstream(folder / "script.txt") << years_of_play; }
  const pid_t pid = start_program(folder.path(), {"--headless", "--script", "script.txt"}, terminal);
  ::close(terminal);
  ASSERT_GT(pid, 0);

  // What the program writes to the terminal, until the progress line shows (it does after two
  // seconds of the run).
  std::string shown;
  const auto started = std::chrono::steady_clock::now();
  while (shown.find(" of 1000000000.0 s (") == std::string::npos &&
         std::chrono::steady_clock::now() - started < std::chrono::seconds(60)) {
    pollfd p{master, POLLIN, 0};
    if (::poll(&p, 1, 100) > 0) {
      char buf[512];
      const ssize_t n = ::read(master, buf, sizeof buf);
      if (n <= 0) break;
      shown.append(buf, static_cast<std::size_t>(n));
    }
  }
  ::kill(pid, SIGINT);
  const int status = exit_status(pid);
  ::close(master);
  EXPECT_EQ(status, 130);
  EXPECT_EQ(shown.find("\rqolt: virtual time "), 0u) << shown;
  EXPECT_NE(shown.find(" of 1000000000.0 s ("), std::string::npos) << shown;
  EXPECT_EQ(shown.find('\n'), std::string::npos) << "the progress stays on one line";
}

}  // namespace
}  // namespace qolt
