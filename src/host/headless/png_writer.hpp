#pragma once
// Indexed PNG files of the emulated screen.
#include <string>

#include "platform/screen.hpp"

namespace qolt {

// Writes an 8-bit indexed PNG carrying the image's palette (6-bit levels scaled to 8 bits).
bool write_indexed_png(const std::string& path, const IndexedImage& image, std::string* error);

}  // namespace qolt
