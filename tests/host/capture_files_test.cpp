// The window's pictures: named for the moment, each created only where nothing is, so that
// two windows capturing in the same second both keep their picture.
#include "host/capture_files.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/headless/output_file.hpp"
#include "support/temp_dir.hpp"
#include "support/test_host.hpp"

namespace qolt {
namespace {

namespace fs = std::filesystem;
using testing::read_file;

TEST(CaptureFiles, APictureTakesTheFirstFreeNameAndNeverWritesOverAnother) {
  struct Case {
    const char* what;
    std::vector<const char*> there;         // files there before
    std::vector<const char*> other_window;  // files another window makes just before each try
    const char* expected;
  };
  const Case cases[] = {
      {"a free name", {}, {}, "qolt-2026-12-21-141503.png"},
      {"the name and -2 taken", {"qolt-2026-12-21-141503.png", "qolt-2026-12-21-141503-2.png"}, {},
       "qolt-2026-12-21-141503-3.png"},
      // The other window saves between the look and the write: the name is taken at the write.
      {"another window in the same instant", {}, {"qolt-2026-12-21-141503.png"}, "qolt-2026-12-21-141503-2.png"},
  };
  for (const Case& c : cases) {
    const testing::TempDir dir("capture-names");
    for (const char* f : c.there) std::ofstream(dir / f) << "an earlier picture";
    std::size_t tries = 0;
    const CreateNewFile create = [&](const std::string& path, bool& taken, std::string& error) {
      if (tries < c.other_window.size()) std::ofstream(dir / c.other_window[tries]) << "the other window's picture";
      ++tries;
      return write_new_file_or_remove(path, "this picture", &taken, &error);
    };
    std::string path, error;
    ASSERT_TRUE(save_under_free_name(dir.path().string(), "qolt-2026-12-21-141503.png", create, path, error))
        << c.what << ": " << error;
    EXPECT_EQ(path, (dir / c.expected).string()) << c.what;
    EXPECT_EQ(read_file(path), "this picture") << c.what;
    for (const char* f : c.there) EXPECT_EQ(read_file(dir / f), "an earlier picture") << c.what << " " << f;
    for (const char* f : c.other_window) EXPECT_EQ(read_file(dir / f), "the other window's picture") << c.what;
  }
}

TEST(CaptureFiles, AFailureIsToldAndNoOtherNameIsTried) {
  const testing::TempDir dir("capture-fail");
  int tries = 0;
  std::string path, error;
  const CreateNewFile fails = [&](const std::string&, bool& taken, std::string& why) {
    ++tries;
    taken = false;
    why = "cannot write it: No space left on device";
    return false;
  };
  EXPECT_FALSE(save_under_free_name(dir.path().string(), "qolt-1.png", fails, path, error));
  EXPECT_EQ(error, "cannot write it: No space left on device");
  EXPECT_EQ(tries, 1);

  const CreateNewFile all_taken = [](const std::string&, bool& taken, std::string&) {
    taken = true;
    return false;
  };
  EXPECT_FALSE(save_under_free_name(dir.path().string(), "qolt-1.png", all_taken, path, error));
  EXPECT_EQ(error, "cannot save a picture in " + dir.path().string() +
                       ": the names qolt-1.png to qolt-1-999.png are all taken");
}

}  // namespace
}  // namespace qolt
