/*
 * Decodes a whole palette image through libpng into one row-by-row array of indices plus its
 * colours. A file that cannot be opened, has another pixel format or fails in decoding comes back
 * with ok false, so callers check that before reading pixels.
 */
#pragma once
// Reads back an 8-bit indexed PNG as written by the headless runner, for checks on pixels.
#include <png.h>

#include <cstdio>
#include <string>
#include <vector>

namespace qolt::testing {

struct IndexedPng {
  int width = 0, height = 0;
  std::vector<unsigned char> pixels;       // palette indices
  std::vector<png_color> palette;
  bool ok = false;
  // x and y must lie inside the image; in one 320 wide, (5, 2) is index 645.
  int at(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};

inline IndexedPng read_indexed_png(const std::string& path) {
  IndexedPng img;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return img;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports an error by jumping back here, so this has to be set before the reading calls
  // below.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    img.ok = false;
    return img;
  }
  png_init_io(png, f);
  png_read_info(png, info);
  if (png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE || png_get_bit_depth(png, info) != 8) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return img;
  }
  img.width = static_cast<int>(png_get_image_width(png, info));
  img.height = static_cast<int>(png_get_image_height(png, info));
  png_colorp colours = nullptr;
  int count = 0;
  // The colours belong to libpng and go with its structs, hence the copy before they are
  // destroyed.
  png_get_PLTE(png, info, &colours, &count);
  img.palette.assign(colours, colours + count);
  img.pixels.resize(static_cast<std::size_t>(img.width * img.height));
  for (int y = 0; y < img.height; ++y) png_read_row(png, img.pixels.data() + y * img.width, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
  img.ok = true;
  return img;
}

}  // namespace qolt::testing
