// The program as it is installed: it says its version, and `qolt` finds the window program it
// hands window runs over to, beside itself (the build folder) or in the libexec folder of its
// prefix.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "host/window_program.hpp"
#include "support/temp_dir.hpp"
#include "support/test_host.hpp"

namespace qolt {
namespace {

namespace fs = std::filesystem;

struct Outcome {
  int status = -1;
  std::string out, err;
};

Outcome run(const fs::path& dir, const std::string& program, const std::string& args) {
  const std::string cmd = "cd '" + dir.string() + "' && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy '" + program +
                          "' " + args + " > stdout.txt 2> stderr.txt";
  const int rc = std::system(cmd.c_str());
  Outcome o;
  o.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  o.out = testing::read_file(dir / "stdout.txt");
  o.err = testing::read_file(dir / "stderr.txt");
  return o;
}

TEST(Version, VersionPrintsTheNameAndTheBuildsVersionAndHelpNamesIt) {
  testing::TempDir dir("version");
  const Outcome v = run(dir.path(), QOLT_BINARY, "--version");
  EXPECT_EQ(v.status, 0);
  EXPECT_EQ(v.out, std::string("qolt ") + QOLT_VERSION + "\n");
  EXPECT_EQ(v.err, "");
  const Outcome h = run(dir.path(), QOLT_BINARY, "--help");
  EXPECT_EQ(h.status, 0);
  EXPECT_NE(h.out.find("--version"), std::string::npos);
  EXPECT_NE(h.out.find("qolt --help | --version"), std::string::npos);
}

TEST(WindowProgram, IsLookedForBesideTheProgramThenInTheLibexecFolderOfItsPrefix) {
  struct Case {
    const char* self;
    const char* relative;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {"/usr/games/qolt", "../libexec/qolt", {"/usr/games/qolt-window", "/usr/games/../libexec/qolt/qolt-window"}},
      {"/opt/q/bin/qolt", "../libexec/qolt/", {"/opt/q/bin/qolt-window", "/opt/q/bin/../libexec/qolt/qolt-window"}},
      {"/b/qolt", ".", {"/b/qolt-window"}},  // bin and libexec the same folder
      {"/b/qolt", "", {"/b/qolt-window"}},
      {"/qolt", "../libexec/qolt", {"/qolt-window", "/../libexec/qolt/qolt-window"}},
      {"qolt", "../libexec/qolt", {}},  // no folder: looked up on the PATH
  };
  for (const Case& c : cases) {
    EXPECT_EQ(window_program_candidates(c.self, "qolt-window", c.relative), c.want) << c.self << " " << c.relative;
  }
}

#if QOLT_HAVE_SDL
// The programs laid out as `cmake --install` lays them out, copied from the build folder.
TEST(WindowProgram, AnInstalledQoltHandsItsWindowRunToTheLibexecFolder) {
  testing::TempDir prefix("installed");
  const fs::path built = fs::path(QOLT_BINARY).parent_path();
  fs::create_directories(prefix / "bin");
  const fs::path libexec = prefix / "bin" / QOLT_WINDOW_FROM_BIN;
  fs::create_directories(libexec);
  fs::copy_file(QOLT_BINARY, prefix / "bin" / "qolt");
  const std::string qolt = (prefix / "bin" / "qolt").string();

  // Without the window program the run says where it looked for it.
  Outcome o = run(prefix.path(), qolt, "--mute --record session.txt");
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.err.find("qolt: cannot start the window (" + (prefix / "bin" / "qolt-window").string() + ")"),
            std::string::npos)
      << o.err;

  // With it in the libexec folder, the window program takes the run: it refuses a recording
  // that cannot be created before its window opens, which qolt itself never looks at.
  fs::copy_file(built / "qolt-window", libexec / "qolt-window");
  o = run(prefix.path(), qolt, "--mute --record no-such-folder/session.txt");
  EXPECT_EQ(o.status, 2) << o.err;
  EXPECT_NE(o.err.find("no-such-folder/session.txt"), std::string::npos) << o.err;
  EXPECT_EQ(o.err.find("cannot start the window"), std::string::npos) << o.err;
}
#endif

}  // namespace
}  // namespace qolt
