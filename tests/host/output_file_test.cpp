// The outputs a run writes whole (screenshots, states, the window's pictures): a write that
// fails part way leaves no cut file behind, only regular files are ever removed, a FIFO that
// nothing reads is refused at once, and a file that must be new never replaces another.
#include "host/headless/output_file.hpp"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/file_size_limit.hpp"
#include "support/temp_dir.hpp"
#include "support/test_host.hpp"

namespace qolt {
namespace {

namespace fs = std::filesystem;
using testing::read_file;

// Ends the test program if a call it guards waits for longer than a minute: a test that would
// hang fails instead.
struct HangGuard {
  HangGuard() { ::alarm(60); }
  ~HangGuard() { ::alarm(0); }
};

TEST(OutputFile, AFileWhoseWritingFailsIsRemovedAndWhatLinksToItStays) {
  const std::string bytes(4000, 'x');
  struct Case {
    const char* what;
    bool old_file;      // out.png holds something before
    bool through_link;  // the name written is a link to out.png
    rlim_t room;        // bytes a file may take
    bool written;
  };
  const Case cases[] = {
      {"a new file, room enough", false, false, 1 << 20, true},
      {"a new file on a full disk", false, false, 1000, false},
      {"over a file that was there", true, false, 1000, false},
      {"through a link to a file", true, true, 1000, false},
      {"through a link, room enough", true, true, 1 << 20, true},
  };
  for (const Case& c : cases) {
    const testing::TempDir dir("output-file");
    const fs::path file = dir / "out.png", link = dir / "link.png";
    if (c.old_file) std::ofstream(file) << "the picture before";
    if (c.through_link) fs::create_symlink("out.png", link);
    const std::string name = (c.through_link ? link : file).string();
    std::string error;
    bool ok = false;
    {
      const testing::FileSizeLimit limit(c.room);
      ok = write_whole_file_or_remove(name, bytes, &error);
    }
    EXPECT_EQ(ok, c.written) << c.what << ": " << error;
    if (c.written) {
      EXPECT_EQ(read_file(file), bytes) << c.what;
    } else {
      EXPECT_EQ(error, "cannot write " + name + ": File too large (the file is removed)") << c.what;
      EXPECT_FALSE(fs::exists(file)) << c.what << ": a cut file was left behind";
    }
    EXPECT_EQ(fs::is_symlink(link), c.through_link) << c.what << ": the link itself is not the program's to remove";
  }
}

// A device is written to and never removed. The device is a node of the test's own, the
// same as /dev/full, where the test may make one (as root, where a fault would remove the
// system's); else /dev/full itself, which the test then has no right to remove.
TEST(OutputFile, ADeviceThatFailsIsToldAndLeftAsItIs) {
  const testing::TempDir dir("output-device");
  std::string device = (dir / "full").string();
  if (::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0) device = "/dev/full";
  if (!fs::exists(device)) GTEST_SKIP() << "no /dev/full here";
  std::string error;
  EXPECT_FALSE(write_whole_file_or_remove(device, "{}\n", &error));
  EXPECT_EQ(error, "cannot write " + device + ": No space left on device");
  EXPECT_TRUE(fs::is_character_file(device));
}

TEST(OutputFile, AFifoThatNothingReadsIsRefusedAtOnceAndOneWithAReaderIsWritten) {
  const testing::TempDir dir("output-fifo");
  const fs::path fifo = dir / "ff";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string error;
  {
    const HangGuard guard;
    EXPECT_FALSE(write_whole_file_or_remove(fifo.string(), "{}\n", &error));
  }
  EXPECT_EQ(error, "cannot create " + fifo.string() + ": a FIFO that nothing reads (start its reader first)");
  EXPECT_TRUE(fs::is_fifo(fifo));

  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  EXPECT_TRUE(write_whole_file_or_remove(fifo.string(), "{}\n", &error)) << error;
  char got[8] = {};
  EXPECT_EQ(::read(reader, got, sizeof got), 3);
  EXPECT_STREQ(got, "{}\n");
  ::close(reader);
  EXPECT_TRUE(fs::is_fifo(fifo));
}

TEST(OutputFile, ANewFileNeverReplacesWhatIsThere) {
  struct Case {
    const char* what;
    const char* there;  // "file", "link" (to a file not there), or nothing
    bool taken;
  };
  const Case cases[] = {
      {"a free name", nullptr, false},
      {"a file", "file", true},
      {"a link to no file: not followed", "link", true},
  };
  for (const Case& c : cases) {
    const testing::TempDir dir("output-new");
    const fs::path name = dir / "qolt-1.png";
    const std::string there = c.there ? c.there : "";
    if (there == "file") std::ofstream(name) << "another window's picture";
    if (there == "link") fs::create_symlink("elsewhere.png", name);
    bool taken = false;
    std::string error;
    EXPECT_EQ(write_new_file_or_remove(name.string(), "new", &taken, &error), !c.taken) << c.what << ": " << error;
    EXPECT_EQ(taken, c.taken) << c.what;
    EXPECT_EQ(error, "") << c.what;
    if (there.empty()) {
      EXPECT_EQ(read_file(name), "new");
    } else if (there == "file") {
      EXPECT_EQ(read_file(name), "another window's picture");
    } else {
      EXPECT_TRUE(fs::is_symlink(name));
      EXPECT_FALSE(fs::exists(dir / "elsewhere.png"));
    }
  }
}

}  // namespace
}  // namespace qolt
