/*
 * Encodes pictures held in memory as PNG files through libpng. Both public functions go through
 * one template, which owns the file, the libpng structures and the error handling; each passes it
 * one callback that sets the header and another that returns the address of a row. The pixels are
 * handed over straight from the image, without a converted copy.
 */
#include "host/headless/png_writer.hpp"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/picture.hpp"
#include "host/script_words.hpp"

namespace qolt {

namespace {

// Closes the file when it goes out of scope; close() closes it earlier and says how it went.
struct File {
  std::FILE* f;
  ~File() {
    if (f) std::fclose(f);
  }
  bool close() {
    const bool ok = std::fclose(f) == 0;
    // The stream is gone even when fclose fails, so the destructor must not close it again.
    f = nullptr;
    return ok;
  }
};

// Writes the PNG whose header (and palette) `describe` sets and whose rows `row` gives.
template <typename Describe, typename Row>
bool write_png(const std::string& path, int height, Describe describe, Row row, std::string* error) {
  const std::string name = printable_name(path);
  File file{std::fopen(path.c_str(), "wb")};
  if (!file.f) {
    if (error) *error = "cannot create " + name + ": " + std::strerror(errno);
    return false;
  }
  auto write_failed = [&] {
    if (error) *error = "cannot write " + name + ": " + std::strerror(errno != 0 ? errno : EIO);
    return false;
  };
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info) {
    // Also takes a null png or info, so one call serves whichever allocation failed.
    png_destroy_write_struct(&png, &info);
    if (error) *error = "out of memory writing " + name;
    return false;
  }
  // Clears any older error, so that a libpng failure that sets no errno is reported as EIO and not
  // with an unrelated reason.
  errno = 0;
  // libpng reports an error in the calls below by jumping back here, skipping destructors on the
  // way. The callbacks must therefore hold no objects that need destroying.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return write_failed();
  }
  png_init_io(png, file.f);
  // Must come before png_write_info, which writes out the header and palette set here.
  describe(png, info);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) png_write_row(png, row(y));
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  // The last bytes reach the file only at the flush and the close.
  if (std::fflush(file.f) != 0 || std::ferror(file.f) || !file.close()) return write_failed();
  return true;
}

}  // namespace

bool write_indexed_png(const std::string& path, const IndexedImage& image, std::string* error) {
  return write_png(
      path, image.height,
      [&image](png_structp png, png_infop info) {
        png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
                     PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_color colours[256];
        // All 256 entries are filled, so every 8-bit pixel value has a colour.
        for (int i = 0; i < 256; ++i) {
          const Rgb6& c = image.palette[static_cast<std::size_t>(i)];
          colours[i] = png_color{level_8bit(c.r), level_8bit(c.g), level_8bit(c.b)};
        }
        png_set_PLTE(png, info, colours, 256);
      },
      [&image](int y) { return image.pixels.data() + static_cast<std::size_t>(y * image.width); }, error);
}

bool write_rgba_png(const std::string& path, const RgbaImage& image, std::string* error) {
  return write_png(
      path, image.height,
      [&image](png_structp png, png_infop info) {
        // Each pixel takes four bytes, so in a picture 32 wide row 2 starts at byte 2 * 32 * 4 =
        // 256.
        png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
                     PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
      },
      [&image](int y) { return image.rgba.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) * 4; },
      error);
}

}  // namespace qolt
