#pragma once
// Indexed PNG files of the emulated screen.
#include <string>

#include "host/icon.hpp"
#include "platform/screen.hpp"

namespace qolt {

// Writes an 8-bit indexed PNG carrying the image's palette (6-bit levels scaled to 8 bits).
bool write_indexed_png(const std::string& path, const IndexedImage& image, std::string* error);

// Writes an 8-bit RGBA PNG (the icons, with their transparent background).
bool write_rgba_png(const std::string& path, const RgbaImage& image, std::string* error);

}  // namespace qolt
