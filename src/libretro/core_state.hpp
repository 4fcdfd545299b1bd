#pragma once
// The core's save states: QOLT's own state file (what the window, the page and
// `qolt --headless --load` read), then the padding mark and the core's own bytes (what the pad
// remembers), then zeros up to one size for the whole run, since a frontend asks for the size
// once and keeps states in buffers of it.
#include <cstddef>
#include <string>
#include <string_view>

#include "session/timeline.hpp"

namespace qolt {

// A state of the game is a keyframe (the screen, the pictures when they are not the built ones,
// the game) and the input since it, about 70 KB; 640 KiB leaves room for nine times that, for
// input far beyond what the pad and a keyboard give between two keyframes.
constexpr std::size_t core_state_size = 640u << 10;

// Fills `out` (`size` bytes, at least core_state_size) with the file, the mark, `own` and zeros;
// false (and `out` untouched) when they do not fit.
bool write_core_state(std::string_view file, std::string_view own, void* out, std::size_t size);

// The moment and the core's own bytes in a state (`own` is empty for a file without them: the
// window's quick slot, a headless `save`); false with the reason.
bool read_core_state(std::string_view bytes, SavedMoment& moment, std::string& own, std::string* error);

// The state file's own bytes in a state that read_core_state took.
std::string_view core_state_file(std::string_view bytes);

}  // namespace qolt
