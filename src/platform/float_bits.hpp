#pragma once
// The bits of a single-precision number, to tell values apart exactly (each zero and each NaN by
// its own bits).
#include <cstdint>
#include <cstring>

namespace qolt {

inline std::uint32_t float_bits(float v) {
  std::uint32_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  return bits;
}

}  // namespace qolt
