// Save states made by an earlier build, kept in tests/host/old_saves/ (make_old_saves.sh there
// made them, with the script beside each): the menu, game A in play, the middle of a jump, and a
// phase's banner with its tune sounding. This build either loads each to the very picture and
// trace it gave when it was made, or, once it no longer reads their version, refuses them as
// made by an older QOLT: a change to the state file has to choose one of the two.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "host/fnv1a.hpp"
#include "host/state_file.hpp"
#include "support/png_read.hpp"
#include "support/test_host.hpp"

namespace qolt::testing {
namespace {

const std::string dir = std::string(QOLT_TEST_DIR) + "/host/old_saves/";

struct Expected {
  std::string name;
  std::size_t trace_lines = 0;
  std::string trace_hash;
};

std::vector<Expected> expected() {
  std::vector<Expected> out;
  std::ifstream in(dir + "expected.txt");
  for (Expected e; in >> e.name >> e.trace_lines >> e.trace_hash;) out.push_back(e);
  return out;
}

std::string hex(std::uint64_t v) {
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
  return buf;
}

TEST(OldSaves, VersionOneStatesLoadAsTheyDidWhenMade) {
  const std::vector<Expected> all = expected();
  ASSERT_EQ(all.size(), 4u);
  for (const Expected& e : all) {
    SCOPED_TRACE(e.name);
    const std::string state = dir + e.name + ".qsave";
    SavedMoment m;
    const StateVerdict v = load_state_file(state, m);
    if (oldest_state_file_version > 1) {
      // No longer read: refused as such, in words the player understands.
      EXPECT_EQ(v.refusal, StateRefusal::older);
      EXPECT_EQ(v.version, 1u);
      continue;
    }
    ASSERT_TRUE(v.accepted()) << state_refusal_message(v);
    const HeadlessRun r = run_headless(read_file(dir + "after.script"), "--load '" + state + "' --trace trace.jsonl", e.name);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string trace = r.file("trace.jsonl");
    EXPECT_EQ(r.lines("trace.jsonl").size(), e.trace_lines);
    EXPECT_EQ(hex(fnv1a(fnv_offset, trace.data(), trace.size())), e.trace_hash);
    // The picture by its pixels and palette, however the PNG is packed.
    const IndexedPng got = read_indexed_png((r.dir / "after.png").string());
    const IndexedPng want = read_indexed_png(dir + e.name + ".png");
    ASSERT_TRUE(got.ok && want.ok);
    EXPECT_EQ(got.width, want.width);
    EXPECT_EQ(got.height, want.height);
    EXPECT_TRUE(got.pixels == want.pixels);
    ASSERT_EQ(got.palette.size(), want.palette.size());
    for (std::size_t i = 0; i < got.palette.size(); ++i) {
      EXPECT_EQ(got.palette[i].red, want.palette[i].red);
      EXPECT_EQ(got.palette[i].green, want.palette[i].green);
      EXPECT_EQ(got.palette[i].blue, want.palette[i].blue);
    }
  }
}

}  // namespace
}  // namespace qolt::testing
