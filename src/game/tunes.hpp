#pragma once
// The game's two tunes, set at start-up and never changed: the sound test's first tune and the
// phase tune that plays under every phase's banner.
#include <string_view>

namespace qolt {

inline constexpr std::string_view first_tune =
    "MFL20O1GP23O2DP23O1FP23O2DP23O1GP23O2DO1P23FP23EP23DP23MLGP23O0BP23O1GP23DP23GO0P23BP23O1D25P23";
inline constexpr std::string_view phase_tune = "MFL4O2GD9GD9G9D9G9B9O3D..CO2A9O3CO2A9O3C9O2A9G9A9D";

}  // namespace qolt
