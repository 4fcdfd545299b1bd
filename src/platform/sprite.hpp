#pragma once
// Sprite images: rectangles captured from the screen and placed back in copy or
// exclusive-or mode.
#include <cstdint>
#include <vector>

#include "platform/screen.hpp"

namespace qolt {

// A captured rectangle in a fixed-size block: a header of width in bits (8 per pixel) and
// height, both 16-bit little-endian, then the pixels row by row from the top.
class SpriteImage {
 public:
  explicit SpriteImage(std::size_t block_size = 800) : block_(block_size, 0) {}
  std::size_t block_size() const { return block_.size(); }
  const std::vector<std::uint8_t>& block() const { return block_; }
  std::vector<std::uint8_t>& block() { return block_; }
  int width() const { return (block_[0] | (block_[1] << 8)) / 8; }
  int height() const { return block_[2] | (block_[3] << 8); }
  std::uint8_t pixel(int x, int y) const { return block_[4 + static_cast<std::size_t>(y * width() + x)]; }
  bool operator==(const SpriteImage&) const = default;

 private:
  std::vector<std::uint8_t> block_;
};

enum class PlaceMode : int { copy = 3, exclusive_or = 4 };

// Copies the rectangle with corners (x1, y1) and (x2, y2), both included, in any order.
// Refused (IllegalFunctionCall) when it does not fit the image's block or leaves the screen.
void capture(Screen& screen, int x1, int y1, int x2, int y2, SpriteImage& image);

// Writes the image with its top-left at (x, y), each rounded to the nearest whole number with
// halves to even. A box that is not wholly on the screen is skipped: nothing is written.
void place(Screen& screen, float x, float y, const SpriteImage& image, PlaceMode mode);

}  // namespace qolt
