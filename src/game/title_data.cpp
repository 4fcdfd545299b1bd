// The opening lettering and its colour sweep.
#include "game/title_data.hpp"

namespace qolt {

// ZENTRAVEX in one-pixel strokes within x 79..231, y 60..84: letters 13 pixels wide on a pitch
// of 16, leaning right by 8 pixels over their 25 rows.
const std::array<std::string_view, title_group_count> title_strokes = {
    "BM90,60R12M-20,+24R12",                                        // Z
    "BM118,60L12M-8,+24R12BM102,72R9",                              // E
    "BM114,84M+8,-24M+4,+24M+8,-24",                                // N
    "BM138,60R12BM144,60M-8,+24",                                   // T
    "BM146,84M+8,-24R9M+2,+3M-2,+6M-4,+3L9BM156,72M+4,+6M-2,+6",   // R
    "BM162,84M+6,-18M+8,-6M+4,+6M-6,+18BM165,74R12",               // A
    "BM186,60M-4,+12M+2,+12M+10,-12M+4,-12",                        // V
    "BM214,60L12M-8,+24R12BM198,72R9",                              // E
    "BM218,60M-1,+3M+6,+18M-1,+3BM230,60M-1,+3G18M-1,+3",          // X
};

const std::array<std::array<int, title_group_count>, title_frame_count> title_frame_colours = {{
    {176, 176, 176, 176, 176, 176, 176, 176, 176},  // 1
    {199, 176, 176, 176, 176, 176, 176, 176, 176},  // 2
    {127, 199, 176, 176, 176, 176, 176, 176, 176},  // 3
    {1, 127, 199, 176, 176, 176, 176, 176, 176},    // 4
    {33, 1, 127, 199, 176, 176, 176, 176, 176},     // 5
    {55, 33, 1, 127, 199, 176, 176, 176, 176},      // 6
    {55, 55, 33, 1, 127, 199, 176, 176, 176},       // 7
    {55, 55, 55, 33, 1, 127, 199, 176, 176},        // 8
    {33, 55, 55, 55, 33, 1, 127, 176, 176},         // 9
    {1, 33, 55, 55, 55, 33, 1, 176, 199},           // 10
    {127, 1, 33, 55, 55, 55, 33, 199, 127},         // 11
    {199, 127, 1, 33, 55, 55, 55, 33, 1},           // 12
    {176, 199, 127, 1, 33, 55, 55, 55, 33},         // 13
    {176, 176, 199, 127, 1, 33, 55, 55, 55},        // 14
}};

// Back from frame 13 to frame 1, with frame 6 twice and frame 14 left out.
const std::array<int, 14> title_reverse_frames = {13, 12, 11, 10, 9, 8, 7, 6, 6, 5, 4, 3, 2, 1};

}  // namespace qolt
