#pragma once
// The speaker's one channel as the frontend's left and right.
#include <cstddef>
#include <cstdint>

namespace qolt {

// Writes each of the `count` samples twice, left then right, at `out` (2 * count samples).
void mono_to_stereo(const std::int16_t* samples, std::size_t count, std::int16_t* out);

}  // namespace qolt
