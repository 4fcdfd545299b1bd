#pragma once
// The main menu's logo: the word QOLT in large block letters in the two pulsing colours.
#include <array>
#include <string_view>

namespace qolt {

// Run one after the other: the first paints the Q, the second the O, L and T and fills them.
extern const std::array<std::string_view, 2> menu_logo;

}  // namespace qolt
