#pragma once
// The play field's level, drawn afresh by every world update: the floor and the platforms at
// four heights, all in colour 9, and the place of the POW block.
#include <string_view>

namespace qolt {

// Floor at y 178 (x 0..319); lower ledges at y 138 (319..213 and 106..0); the middle level at
// y 103 (0..40), 98 (80..240) and 103 (280..319); upper ledges at y 63 (319..213 and 106..0).
inline constexpr std::string_view level_lines =
    "C9BM0,178R319BU40L106BL107L106BU35R40BR40BU5R160BD5BR40R39BU40L106BL107L106";

// The POW block's picture stands here, between the lower ledges. Three strikes use it up.
inline constexpr float pow_block_x = 150;
inline constexpr float pow_block_y = 130;
inline constexpr float pow_strikes = 3;

}  // namespace qolt
