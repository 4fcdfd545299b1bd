// A save (a script's save line, F5, a recording's state) replaces only a file: a link to one
// is written through and stays a link, anything else at the name is refused and left as it
// is; and a temporary that a killed save left beside the file goes at the next save.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "host/state_file.hpp"
#include "support/temp_dir.hpp"
#include "support/test_host.hpp"

namespace qolt {
namespace {

namespace fs = std::filesystem;
using testing::read_file;

TEST(SaveReplacing, OnlyAFileOrALinkToOneIsReplaced) {
  struct Case {
    const char* what;
    const char* name;     // what the save names, in the folder made below
    const char* refusal;  // empty: saved
    const char* saved_in;  // the file that then holds the save
  };
  const Case cases[] = {
      {"nothing there", "new.qsave", "", "new.qsave"},
      {"a file", "file.qsave", "", "file.qsave"},
      {"a link to a file", "link.qsave", "", "file.qsave"},
      {"a link to a link to a file", "link-link.qsave", "", "file.qsave"},
      {"a link into another folder", "away.qsave", "", "sub/deep.qsave"},
      {"a FIFO", "fifo", "it is a FIFO, not a file to save over", nullptr},
      {"a folder", "sub", "it is a folder, not a file to save over", nullptr},
      {"a link to nothing", "dangling.qsave", "it is a link that leads to nothing, not a file to save over", nullptr},
      {"a link to a folder", "folder-link", "it is a link to a folder, not a file to save over", nullptr},
      {"a link to a FIFO", "fifo-link", "it is a link to a FIFO, not a file to save over", nullptr},
      {"a loop of links", "loop-a", "it is a loop of links, not a file to save over", nullptr},
  };
  for (const Case& c : cases) {
    const testing::TempDir dir("save-replacing");
    std::ofstream(dir / "file.qsave") << "the last save";
    fs::create_directory(dir / "sub");
    std::ofstream(dir / "sub" / "deep.qsave") << "the last save";
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    fs::create_symlink("file.qsave", dir / "link.qsave");
    fs::create_symlink("link.qsave", dir / "link-link.qsave");
    fs::create_symlink("sub/deep.qsave", dir / "away.qsave");
    fs::create_symlink("missing.qsave", dir / "dangling.qsave");
    fs::create_symlink("sub", dir / "folder-link");
    fs::create_symlink("fifo", dir / "fifo-link");
    fs::create_symlink("loop-b", dir / "loop-a");
    fs::create_symlink("loop-a", dir / "loop-b");
    const auto kind = [&](const char* n) { return fs::symlink_status(dir / n).type(); };
    const fs::file_type before[] = {kind("link.qsave"), kind("fifo"), kind("sub"), kind("dangling.qsave")};

    const std::string path = (dir / c.name).string();
    std::string error;
    const bool saved = write_file_replacing(path, "a new save", &error);
    if (*c.refusal) {
      EXPECT_FALSE(saved) << c.what;
      EXPECT_EQ(error, "cannot save " + path + ": " + c.refusal) << c.what;
      EXPECT_FALSE(fs::exists(dir / "missing.qsave")) << c.what << ": a link was followed to make a file";
      EXPECT_EQ(read_file(dir / "file.qsave"), "the last save") << c.what;
    } else {
      EXPECT_TRUE(saved) << c.what << ": " << error;
      EXPECT_EQ(read_file(dir / c.saved_in), "a new save") << c.what;
    }
    // Whatever the save named, the links, the FIFO and the folder are what they were.
    const fs::file_type after[] = {kind("link.qsave"), kind("fifo"), kind("sub"), kind("dangling.qsave")};
    EXPECT_TRUE(std::equal(std::begin(before), std::end(before), std::begin(after))) << c.what;
    std::size_t temporaries = 0;
    for (const auto& e : fs::recursive_directory_iterator(dir.path()))
      temporaries += e.path().filename().string().find(".qsave.") != std::string::npos;
    EXPECT_EQ(temporaries, 0u) << c.what;
  }
}

// A device is never made a file, even when the program may (as root): a device node of its own
// stands in for /dev/null.
TEST(SaveReplacing, ADeviceIsRefused) {
  const testing::TempDir dir("save-device");
  const fs::path device = dir / "null";
  if (::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) GTEST_SKIP() << "cannot make a device node here";
  std::string error;
  EXPECT_FALSE(write_file_replacing(device.string(), "a new save", &error));
  EXPECT_EQ(error, "cannot save " + device.string() + ": it is a device, not a file to save over");
  EXPECT_TRUE(fs::is_character_file(device));
  EXPECT_EQ(save_blocked_by(device.string()), "a device");
}

TEST(SaveReplacing, AStaleTemporaryOfTheFileGoesAtItsNextSave) {
  struct Case {
    const char* name;
    const char* what;  // "stale": old and free; "fresh": just written; "locked": a save holds it; "folder"; "link"
    bool removed;
  };
  const Case cases[] = {
      {"quick.qsave.Ab3xZ9", "stale", true},
      {"quick.qsave.000000", "stale", true},
      {"quick.qsave.Fresh1", "fresh", false},   // a save may be making it right now
      {"quick.qsave.Locked", "locked", false},  // a save is writing it
      {"quick.qsave.Ab3xZ", "stale", false},    // not the six letters and digits mkstemp makes
      {"quick.qsave.Ab3xZ9a", "stale", false},
      {"quick.qsave.Ab-xZ9", "stale", false},
      {"quick.qsave-Ab3xZ9", "stale", false},
      {"other.qsave.Ab3xZ9", "stale", false},  // another file's
      {"quick.qsave.Folder", "folder", false},
      {"quick.qsave.LinkTo", "link", false},
  };
  const testing::TempDir dir("save-stale");
  std::ofstream(dir / "kept.txt") << "the player's";
  int lock_fd = -1;
  for (const Case& c : cases) {
    const fs::path p = dir / c.name;
    const std::string what = c.what;
    if (what == "folder") {
      fs::create_directory(p);
    } else if (what == "link") {
      fs::create_symlink("kept.txt", p);
    } else {
      std::ofstream(p) << "half a save";
    }
    if (what == "locked") {
      lock_fd = ::open(p.c_str(), O_RDONLY);
      ASSERT_EQ(::flock(lock_fd, LOCK_EX), 0);
    }
    if (what != "fresh" && what != "link")
      fs::last_write_time(p, fs::file_time_type::clock::now() - std::chrono::minutes(5));
  }
  std::string error;
  ASSERT_TRUE(write_file_replacing((dir / "quick.qsave").string(), "a new save", &error)) << error;
  ::close(lock_fd);
  for (const Case& c : cases)
    EXPECT_EQ(!fs::exists(fs::symlink_status(dir / c.name)), c.removed) << c.name << " (" << c.what << ")";
  EXPECT_EQ(read_file(dir / "kept.txt"), "the player's");
  EXPECT_EQ(read_file(dir / "quick.qsave"), "a new save");

  // Through a link, the temporaries are those beside the file it leads to.
  fs::create_directory(dir / "real");
  std::ofstream(dir / "real" / "slot.qsave.Ab3xZ9") << "half a save";
  fs::last_write_time(dir / "real" / "slot.qsave.Ab3xZ9", fs::file_time_type::clock::now() - std::chrono::minutes(5));
  std::ofstream(dir / "real" / "slot.qsave") << "the last save";
  fs::create_symlink("real/slot.qsave", dir / "slot.qsave");
  ASSERT_TRUE(write_file_replacing((dir / "slot.qsave").string(), "a new save", &error)) << error;
  EXPECT_FALSE(fs::exists(dir / "real" / "slot.qsave.Ab3xZ9"));
  EXPECT_EQ(read_file(dir / "real" / "slot.qsave"), "a new save");
}

}  // namespace
}  // namespace qolt
