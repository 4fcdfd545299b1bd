#pragma once
// The Unicode code points of the PC characters 128..255.
#include <array>

namespace qolt {

extern const std::array<char32_t, 128> cp437_upper;

}  // namespace qolt
