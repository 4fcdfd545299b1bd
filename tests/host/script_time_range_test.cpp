// The script reader at the far end of its time range: the largest time it takes still fits
// the 64-bit nanoseconds of virtual time, and anything larger is refused as no time at all
// (an input the fuzzer found once overflowed the nanoseconds instead).
#include <gtest/gtest.h>

#include "host/headless/script.hpp"
#include "platform/machine_time.hpp"

namespace qolt {
namespace {

TEST(ScriptTimeRange, TheLargestTimeIsReadExactlyAndLargerOnesAreRefused) {
  std::vector<ScriptEvent> ev;
  ScriptError error;
  ASSERT_TRUE(parse_script("9000000000.999999999 end\n", ev, error)) << error.message();
  ASSERT_EQ(ev.size(), 1u);
  EXPECT_EQ(ev[0].at, 9'000'000'000 * MachineTime::second + 999'999'999);

  const char* too_late[] = {"9000000001 end\n", "10000000000 key q\n", "99999999999999999999 end\n"};
  for (const char* text : too_late) {
    std::vector<ScriptEvent> events;
    ScriptError refusal;
    EXPECT_FALSE(parse_script(text, events, refusal)) << text;
    const std::string word(text, std::string(text).find(' '));
    EXPECT_EQ(refusal.message(), "script 1: '" + word + "' is not a time in seconds") << text;
  }
}

}  // namespace
}  // namespace qolt
