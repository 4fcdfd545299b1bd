// The menu logo's draw scripts, within x 100..228, y 10..40.
#include "game/menu_logo.hpp"

namespace qolt {

// The Q is one outline with a tail, drawn five times, each copy a pixel right of the one
// before, in 255, 254, 255, 254, 255: its upright strokes become striped bands five pixels
// wide. The fifth copy leaves the tail out, so the tail's last stripe stays 254.
// O and L share one outline (their feet join under a notch), the O has its hole, and the T
// has its own outline; both shapes are filled with 254 up to their 255 border.
const std::array<std::string_view, 2> menu_logo = {
    "BM100,10C255BD3E3R16F3D22G3L16H3U22BM+10,+17F10"
    "BM101,10C254BD3E3R16F3D22G3L16H3U22BM+10,+17F10"
    "BM102,10C255BD3E3R16F3D22G3L16H3U22BM+10,+17F10"
    "BM103,10C254BD3E3R16F3D22G3L16H3U22BM+10,+17F10"
    "BM104,10C255BD3E3R16F3D22G3L16H3U22",
    "C255BM133,10R20F3D18R4U21R8D22R18F2D4G2L53H3U24E3"
    "BM139,17R8F2D12G2L8H2U12E2"
    "BM194,10R32F2D4G2L12D22L8U22L12H2U4E2"
    "BM137,39P254,255"
    "BM200,12P254,255",
};

}  // namespace qolt
