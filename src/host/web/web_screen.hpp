#pragma once
// The emulated screen on the page's canvas: the picture through the current palette, handed
// over only when it changed. Where the page's size is no whole multiple of the picture (the
// 4:3 stretch, 80-column text) the picture is first brought to that size here, crisply (sharp
// blocks, blended seams); where it is, the page stretches it with hard pixel edges.
#include <cstdint>
#include <vector>

#include "host/scaler.hpp"
#include "platform/screen.hpp"

namespace qolt {

class WebScreen {
 public:
  // Shows the screen when its picture, mode or palette, or the size on the page, changed since
  // the last time (or `force`). Returns whether a picture was handed over.
  bool present(const Screen& screen, bool force = false);

 private:
  // Puts the picture through the palette into rgba_; true when every pixel came out black.
  bool convert(const Screen& screen, const std::uint8_t* pixels, int w, int h) noexcept;

  std::vector<std::uint32_t> rgba_;    // the picture at its own size, each pixel R, G, B, A in memory order
  std::vector<std::uint32_t> scaled_;  // ... at the size on the page
  PictureScaler scaler_;
  IndexedImage text_picture_;
  bool presented_ = false;
  ScreenMode last_mode_ = ScreenMode::text;
  std::uint64_t last_generation_ = 0;
  Palette last_palette_{};
  int last_layouts_ = -1;
};

}  // namespace qolt
