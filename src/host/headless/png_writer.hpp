#pragma once
// Indexed PNG files of the emulated screen.
#include <string>

#include "host/icon.hpp"
#include "platform/screen.hpp"

namespace qolt {

// An 8-bit indexed PNG carrying the image's palette (6-bit levels scaled to 8 bits), made in
// `out`; false when libpng could not make it (out of memory).
bool encode_indexed_png(const IndexedImage& image, std::string& out);
// Writes it as the file at `path` (write_whole_file_or_remove: a file whose writing fails is
// removed). False with a message naming the file.
bool write_indexed_png(const std::string& path, const IndexedImage& image, std::string* error);

// Writes an 8-bit RGBA PNG (the icons, with their transparent background), as above.
bool write_rgba_png(const std::string& path, const RgbaImage& image, std::string* error);

}  // namespace qolt
