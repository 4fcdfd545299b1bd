#pragma once
// The opening lettering: the maker's name ZENTRAVEX in thin strokes, one stroke group per
// letter, and the colours of the 14 frames of the band that sweeps over it.
#include <array>
#include <string_view>

namespace qolt {

constexpr int title_group_count = 9;   // one stroke group per letter, leftmost first
constexpr int title_frame_count = 14;  // frames of the forward run

// The strokes of each letter as a draw script without a colour: every group starts with a
// blind absolute move, the first one at (90, 60), so a frame always draws the same pixels.
extern const std::array<std::string_view, title_group_count> title_strokes;

// Palette index of each stroke group in each frame (frame 1 first). 176 is the base colour of
// the lettering; the band sweeps through 199, 127, 1, 33 and 55.
extern const std::array<std::array<int, title_group_count>, title_frame_count> title_frame_colours;

// The frames of the reverse run, drawn one after another without a wait.
extern const std::array<int, 14> title_reverse_frames;

}  // namespace qolt
