#pragma once
// The play field's level, drawn afresh by every world update: the floor and the platforms at
// four heights, all in colour 9.
#include <string_view>

namespace qolt {

// Floor at y 178 (x 0..319); lower ledges at y 138 (319..213 and 106..0); the middle level at
// y 103 (0..40), 98 (80..240) and 103 (280..319); upper ledges at y 63 (319..213 and 106..0).
inline constexpr std::string_view level_lines =
    "C9BM0,178R319BU40L106BL107L106BU35R40BR40BU5R160BD5BR40R39BU40L106BL107L106";

}  // namespace qolt
