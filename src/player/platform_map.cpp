// The platform map's tables. The surface lines they come from: floor at y 178 across the
// screen; lower ledges at y 138 for x 0..106 and 213..319; middle stubs at y 103 for x 0..40 and
// 280..319; middle platform at y 98 for x 80..240; upper ledges at y 63 for x 0..106 and
// 213..319; the POW block at (150, 130).
#include "player/platform_map.hpp"

#include <array>

namespace qolt::platform_map {

bool at(const Spot& spot, float x, float y) {
  if (y != spot.y) return false;
  switch (spot.span) {
    case Span::any: return true;
    case Span::between: return spot.lo < x && x < spot.hi;
    case Span::outside: return x < spot.lo || x > spot.hi;
    case Span::below: return x < spot.lo;
    case Span::above: return x > spot.lo;
  }
  return false;
}

bool at_any(std::span<const Spot> spots, float x, float y) {
  for (const Spot& spot : spots) {
    if (at(spot, x, y)) return true;
  }
  return false;
}

namespace {

constexpr std::array resting_height_table{floor_y,         lower_ledge_y,   middle_stub_y,
                                          middle_platform_y, upper_ledge_y, upper_ledge_low_y};

constexpr std::array step_off_table{
    Spot{lower_ledge_y, Span::between, 98, 201},      // lower ledges, inner ends
    Spot{middle_stub_y, Span::between, 20, 265},      // middle stubs, inner ends
    Spot{middle_platform_y, Span::below, 64, 0},      // middle platform, left end
    Spot{middle_platform_y, Span::above, 234, 0},     // middle platform, right end
    Spot{upper_ledge_y, Span::between, 100, 200},     // upper ledges, inner ends
    Spot{upper_ledge_low_y, Span::between, 100, 200},
};

constexpr std::array fall_landing_table{
    Spot{lower_ledge_y, Span::outside, 96, 200},      // lower ledges
    Spot{floor_y, Span::any, 0, 0},                   // floor
    Spot{middle_stub_y, Span::outside, 20, 266},      // middle stubs
    Spot{middle_platform_y, Span::between, 60, 236},  // middle platform
    Spot{upper_ledge_y, Span::outside, 102, 200},     // upper ledges
    Spot{upper_ledge_low_y, Span::outside, 102, 200},
};

constexpr std::array jump_landing_table{
    Spot{lower_ledge_y, Span::outside, 96, 200},      // lower ledges
    Spot{middle_stub_y, Span::outside, 20, 266},      // middle stubs
    // middle platform, lifted to middle_platform_y by the next player frame
    Spot{middle_platform_landed_y, Span::between, 60, 236},
    Spot{upper_ledge_y, Span::outside, 102, 200},     // upper ledges
    Spot{upper_ledge_low_y, Span::outside, 102, 200},
};

constexpr std::array bump_lower_ledges_table{
    Spot{134, Span::below, 97, 0},
    Spot{134, Span::above, 199, 0},
};
constexpr std::array bump_middle_platform_table{
    Spot{96, Span::between, 60, 236},
};
constexpr std::array bump_middle_stubs_table{
    Spot{96, Span::below, 38, 0},
    Spot{96, Span::above, 262, 0},
};
constexpr std::array bump_upper_ledges_table{
    Spot{63, Span::below, 102, 0},
    Spot{63, Span::above, 198, 0},
};

}  // namespace

constinit const std::span<const float> resting_heights{resting_height_table};
constinit const std::span<const Spot> step_offs{step_off_table};
constinit const std::span<const Spot> fall_landings{fall_landing_table};
constinit const std::span<const Spot> jump_landings{jump_landing_table};
constinit const std::span<const Spot> bumps_lower_ledges{bump_lower_ledges_table};
constinit const std::span<const Spot> bumps_middle_platform{bump_middle_platform_table};
constinit const std::span<const Spot> bumps_middle_stubs{bump_middle_stubs_table};
constinit const std::span<const Spot> bumps_upper_ledges{bump_upper_ledges_table};
constinit const Spot pow_strike{138, Span::between, 130, 157};

}  // namespace qolt::platform_map
