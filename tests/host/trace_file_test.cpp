#include "host/headless/trace_file.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "support/file_size_limit.hpp"
#include "support/temp_dir.hpp"

namespace qolt {
namespace {

std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Lines as a run appends them, `count` of them, each of `width` bytes with its line end.
std::string write_lines(TraceFile& trace, int count, std::size_t width) {
  std::string all;
  for (int i = 0; i < count; ++i) {
    std::string line = "{\"n\":" + std::to_string(i);
    line.append(width - line.size() - 2, ' ');
    line += "}\n";
    trace.text() += line;
    all += line;
    std::string error;
    EXPECT_TRUE(trace.line_done(&error)) << error;
  }
  return all;
}

// A trace written over a file that is there already holds the new lines and nothing of the
// old bytes, whichever is longer, and however many blocks the trace takes.
TEST(TraceFile, HoldsExactlyItsLinesWhateverTheFileHeldBefore) {
  const std::size_t block = TraceFile::block_bytes;
  struct Case {
    const char* what;
    bool file_there;
    std::size_t old_bytes;
    int lines;
    std::size_t width = 1000;  // of each line
  };
  const Case cases[] = {
      {"a new file", false, 0, 3},
      {"an empty file", true, 0, 3},
      {"one byte", true, 1, 3},
      {"one byte, no lines", true, 1, 0},
      {"longer than the trace", true, 3 * block, 10},
      {"longer, no lines", true, 3 * block, 0},
      {"shorter, the trace several blocks", true, 100, static_cast<int>(3 * block / 1000)},
      {"longer, the trace several blocks", true, 8 * block, static_cast<int>(3 * block / 1000)},
      {"a trace of exactly one block", true, 5 * block, static_cast<int>(block / 1024), 1024},
  };
  for (const Case& c : cases) {
    testing::TempDir dir("trace-file");
    const auto path = dir / "trace.jsonl";
    if (c.file_there) {
      std::ofstream(path, std::ios::binary) << std::string(c.old_bytes, 'x');
    }
    TraceFile trace;
    std::string error;
    ASSERT_TRUE(trace.open(path.string(), &error)) << c.what << ": " << error;
    const std::string lines = write_lines(trace, c.lines, c.width);
    ASSERT_TRUE(trace.close(&error)) << c.what << ": " << error;
    const std::string got = read_file(path);
    EXPECT_EQ(got.size(), lines.size()) << c.what;
    EXPECT_TRUE(got == lines) << c.what;
  }
}

// A trace that cannot be written is told once, naming the file and why, when a block fails;
// closing it afterwards does not tell it again.
TEST(TraceFile, AFailedWriteIsToldOnceWithTheFileAndWhy) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  TraceFile trace;
  std::string error;
  ASSERT_TRUE(trace.open("/dev/full", &error)) << error;
  bool failed = false;
  for (int i = 0; i < 1000 && !failed; ++i) {
    trace.text() += std::string(999, 'x') + "\n";
    failed = !trace.line_done(&error);
  }
  ASSERT_TRUE(failed);
  EXPECT_EQ(error, "cannot write /dev/full: No space left on device");
  error.clear();
  EXPECT_TRUE(trace.close(&error));
  EXPECT_EQ(error, "");

  // A short trace fails only at its close, and is told there.
  TraceFile short_trace;
  ASSERT_TRUE(short_trace.open("/dev/full", &error)) << error;
  short_trace.text() += "{}\n";
  ASSERT_TRUE(short_trace.line_done(&error));
  EXPECT_FALSE(short_trace.close(&error));
  EXPECT_EQ(error, "cannot write /dev/full: No space left on device");
}

// A disk that fills up part way through a block: the file is cut back to its last whole line,
// so that it reads as the trace up to where the run stopped, never ending in a cut line.
TEST(TraceFile, AFullDiskLeavesTheTraceEndingOnItsLastWholeLine) {
  const std::size_t width = 1000;
  const std::size_t first_block = (TraceFile::block_bytes / width + 1) * width;  // the lines of the first block written
  struct Case {
    const char* what;
    std::size_t old_bytes;  // the file held this many before (0: none)
    rlim_t room;            // bytes a file may take
    std::size_t kept;       // bytes of whole lines left in it
  };
  const Case cases[] = {
      {"in the first block", 0, 5 * width + 400, 5 * width},
      {"in the second block", 0, first_block + 7 * width + 1, first_block + 7 * width},
      {"before the first line's end", 0, 400, 0},
      {"before the first line's end, over an older trace", 10 * width, 400, 0},
  };
  for (const Case& c : cases) {
    testing::TempDir dir("trace-full");
    const auto path = dir / "trace.jsonl";
    if (c.old_bytes > 0) std::ofstream(path, std::ios::binary) << std::string(c.old_bytes, 'x');
    TraceFile trace;
    std::string error, all;
    ASSERT_TRUE(trace.open(path.string(), &error)) << c.what << ": " << error;
    {
      const testing::FileSizeLimit limit(c.room);
      bool failed = false;
      for (int i = 0; i < 2000 && !failed; ++i) {
        std::string line = "{\"n\":" + std::to_string(i);
        line.append(width - line.size() - 2, ' ');
        trace.text() += line + "}\n";
        all += line + "}\n";
        failed = !trace.line_done(&error);
      }
      ASSERT_TRUE(failed) << c.what;
      EXPECT_EQ(error, "cannot write " + path.string() + ": File too large") << c.what;
      EXPECT_TRUE(trace.close(&error)) << c.what;  // told once already
    }
    const std::string got = read_file(path);
    EXPECT_EQ(got.size(), c.kept) << c.what;
    EXPECT_TRUE(got == all.substr(0, c.kept)) << c.what;
  }
}

TEST(TraceFile, AFileThatCannotBeCreatedIsNamed) {
  testing::TempDir dir("trace-file");
  TraceFile trace;
  std::string error;
  EXPECT_FALSE(trace.open((dir / "no-such-folder" / "trace.jsonl").string(), &error));
  EXPECT_EQ(error, "cannot create " + (dir / "no-such-folder" / "trace.jsonl").string() + ": No such file or directory");
}

}  // namespace
}  // namespace qolt
