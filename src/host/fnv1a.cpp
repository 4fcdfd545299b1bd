/*
 * Folds bytes into a running hash, so chained calls equal one over the joined bytes.
 */
#include "host/fnv1a.hpp"

namespace qolt {

std::uint64_t fnv1a(std::uint64_t hash, const void* data, std::size_t size) {
  const auto* p = static_cast<const unsigned char*>(data);
  for (std::size_t i = 0; i < size; ++i) {
    hash ^= p[i];
    hash *= 0x100000001b3ULL;
  }
  return hash;
}

}  // namespace qolt
