#include "libretro/stereo.hpp"

#include <cstring>

namespace qolt {

void mono_to_stereo(const std::int16_t* samples, std::size_t count, std::int16_t* out) {
  // Each sample as one 32-bit pair: the compiler does eight samples at a time.
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint32_t v = static_cast<std::uint16_t>(samples[i]);
    const std::uint32_t pair = v | (v << 16);
    std::memcpy(out + 2 * i, &pair, sizeof pair);
  }
}

}  // namespace qolt
