#pragma once
// Blowing the screen's picture up to the window's size on the CPU, crisply: every pixel of the
// picture becomes a sharp block, and where the size is not a whole multiple only the window
// pixels on a seam between two blocks are blended, by how much of each block they cover.
// (Nearest-pixel scaling would instead make some rows and columns thicker than others.)
// Plain logic, tested on its own.
#include <cstdint>
#include <vector>

namespace qolt {

// The frame every screen mode fills, as it filled the same monitor: 320x240 units at 4:3 like
// a monitor of the day, or 320x200 with square pixels.
constexpr int frame_width = 320;
constexpr int frame_height(bool aspect) { return aspect ? 240 : 200; }

struct PictureRect {
  int x = 0, y = 0, w = 0, h = 0;
};

// Where the picture goes in a drawable area of `width` x `height` pixels: as large as fits at
// the frame's shape, centred.
PictureRect picture_rect(int width, int height, bool aspect);

// For each destination pixel along one direction: the two source pixels it is made of and
// the share (0..255, in 256ths) of the second.
struct ScaleMap {
  std::vector<int> first, second;
  std::vector<std::uint8_t> share;
};

ScaleMap make_scale_map(int source, int destination);

// Destination rows first..last-1.
struct RowBand {
  int first = 0, last = 0;
  bool empty() const { return last <= first; }
};

class PictureScaler {
 public:
  // Scales the `sw` x `sh` picture (32-bit pixels) to `dw` x `dh` pixels at `dst`, whose
  // rows are `dst_pitch` pixels apart. Only the source rows `from`..`to`-1 changed since the
  // last call with the same sizes and destination: only what they cover is written again (a
  // first call, or other sizes, write everything). Returns the destination rows written.
  RowBand scale(const std::uint32_t* src, int sw, int sh, std::uint32_t* dst, int dst_pitch, int dw, int dh,
                int from = 0, int to = 1 << 30);
  // The next call writes everything (the destination was drawn over).
  void forget() { ready_ = false; }

 private:
  bool ready_ = false;
  int sw_ = 0, sh_ = 0, dw_ = 0, dh_ = 0;
  ScaleMap across_, down_;
  std::vector<std::uint32_t> rows_;  // each source row already scaled across
};

}  // namespace qolt
