#pragma once
// FNV-1a, 64 bits: the checksum of a save state, and how the soak folds every trace line and
// every sound the speaker makes into one number instead of writing them out.
#include <cstddef>
#include <cstdint>

namespace qolt {

constexpr std::uint64_t fnv_offset = 0xcbf29ce484222325ULL;

// Folds the `size` bytes at `data` into `hash`.
inline std::uint64_t fnv1a(std::uint64_t hash, const void* data, std::size_t size) {
  const auto* p = static_cast<const unsigned char*>(data);
  for (std::size_t i = 0; i < size; ++i) {
    hash ^= p[i];
    hash *= 0x100000001b3ULL;
  }
  return hash;
}

}  // namespace qolt
