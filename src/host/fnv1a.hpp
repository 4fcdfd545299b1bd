#pragma once
// FNV-1a, 64 bits: the checksum of a save state, and how the soak folds every trace line and
// every sound the speaker makes into one number instead of writing them out.
#include <cstddef>
#include <cstdint>

namespace qolt {

constexpr std::uint64_t fnv_offset = 0xcbf29ce484222325ULL;

// Folds the `size` bytes at `data` into `hash`. (Out of line, in a file of its own: the fuzz
// build leaves its loop without coverage, which a save state's 70 KB made most of the state
// target's time.)
std::uint64_t fnv1a(std::uint64_t hash, const void* data, std::size_t size);

}  // namespace qolt
