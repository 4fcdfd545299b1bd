/*
 * Turns pictures in memory into PNG files, either palette indexes or RGBA. Both kinds go through
 * encode_png, which runs the libpng sequence and takes the header and row lookup as callables. The
 * finished bytes collect in a string, and write_encoded puts them on disk only if encoding
 * succeeded.
 */
#include "host/headless/png_writer.hpp"

#include <png.h>

#include <string>

#include "host/headless/output_file.hpp"
#include "host/picture.hpp"
#include "host/script_words.hpp"

namespace qolt {

namespace {

// Appends what libpng writes to a string: the picture is made whole in memory and then
// written in one go, so that a file that fails part way can be removed.
void append_to_string(png_structp png, png_bytep data, png_size_t length) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}
// The string has nothing to flush, but a null callback would make libpng use its default flush,
// which takes the io pointer for a FILE.
void no_flush(png_structp) {}

// Makes the PNG whose header (and palette) `describe` sets and whose rows `row` gives; false
// when libpng could not (out of memory).
template <typename Describe, typename Row>
bool encode_png(int height, Describe describe, Row row, std::string& out) {
  out.clear();
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  // A libpng error in any call below jumps back here. The jump runs no destructors, so `describe`
  // and `row` must not hold objects that need one while they call libpng. `out` may then hold part
  // of a picture, so callers must heed the result.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &out, append_to_string, no_flush);
  // The header and palette must be set before png_write_info, which writes them out.
  describe(png, info);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) png_write_row(png, row(y));
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

bool write_encoded(const std::string& path, bool encoded, const std::string& bytes, std::string* error) {
  // Failing here leaves a file already at `path` untouched, since it has not been opened yet.
  if (!encoded) {
    if (error) *error = "out of memory writing " + printable_name(path);
    return false;
  }
  return write_whole_file_or_remove(path, bytes, error);
}

}  // namespace

// `pixels` must hold width * height one-byte indexes with no padding between rows: at width 320,
// row 2 starts at byte 640.
bool encode_indexed_png(const IndexedImage& image, std::string& out) {
  return encode_png(
      image.height,
      [&image](png_structp png, png_infop info) {
        png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
                     PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_color colours[256];
        for (int i = 0; i < 256; ++i) {
          const Rgb6& c = image.palette[static_cast<std::size_t>(i)];
          colours[i] = png_color{level_8bit(c.r), level_8bit(c.g), level_8bit(c.b)};
        }
        // libpng copies the palette, so the local array may end with this callable.
        png_set_PLTE(png, info, colours, 256);
      },
      [&image](int y) { return image.pixels.data() + static_cast<std::size_t>(y * image.width); }, out);
}

bool write_indexed_png(const std::string& path, const IndexedImage& image, std::string* error) {
  std::string bytes;
  const bool encoded = encode_indexed_png(image, bytes);
  return write_encoded(path, encoded, bytes, error);
}

// Pixels take four bytes each, rows unpadded: at width 320, row 2 starts at byte 2560.
bool write_rgba_png(const std::string& path, const RgbaImage& image, std::string* error) {
  std::string bytes;
  const bool encoded = encode_png(
      image.height,
      [&image](png_structp png, png_infop info) {
        png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
                     PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
      },
      [&image](int y) { return image.rgba.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) * 4; },
      bytes);
  return write_encoded(path, encoded, bytes, error);
}

}  // namespace qolt
