// Going on from routine to routine never grows the chain of pending calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "game/transfer.hpp"

namespace qolt {
namespace {

struct Finished {};

// Routines that go on to one another from various depths of nested calls, as the player frame,
// the jump and the fall do, with each routine noting the stack depth at its start.
struct Routines {
  std::uint64_t entries = 0;
  std::uintptr_t lowest = UINTPTR_MAX, highest = 0;

  [[noreturn]] void nested(int levels, Routine to) {
    if (levels == 0) go_to(to);
    nested(levels - 1, to);
    __asm__ volatile("");  // keep the recursion a real chain of calls
  }
  [[noreturn]] void enter(Routine r) {
    volatile char marker = 0;
    const auto here = reinterpret_cast<std::uintptr_t>(&marker);
    lowest = std::min(lowest, here);
    highest = std::max(highest, here);
    if (++entries == 1'000'000) throw Finished{};
    const int depth = static_cast<int>(entries % 13);
    nested(depth, r == Routine::main_loop ? Routine::player_caught : Routine::main_loop);
  }
};

TEST(Transfer, AMillionTransfersFromNestedCallsLeaveTheStackFlat) {
  Routines routines;
  EXPECT_THROW(dispatch_loop(Routine::main_loop, [&](Routine r) { routines.enter(r); }), Finished);
  EXPECT_EQ(routines.entries, 1'000'000u);
  EXPECT_EQ(routines.lowest, routines.highest) << "every routine starts at the same depth";
}

}  // namespace
}  // namespace qolt
