// Fuzzes the paint command's flood fill on small surfaces of any shape, against a plain
// search of the region it should paint.
//
// Input: 6 bytes, then the pixels.
//   0 width - 1 (mod 40), 1 height - 1 (mod 40)
//   2 x, 3 y: signed, so that the point may lie off the surface
//   4 paint colour, 5 border colour
//   the rest: the pixels row by row (a short input leaves the rest 0)
// Colours are taken mod 4, so that the border, the paint and the other colours meet often.
//
// Checked beside what the sanitizers catch (the surface is a heap block of exactly its size):
//   - a point off the surface or on the border paints nothing and writes nothing;
//   - only pixels of the region (the pixels joined to the point left, right, up and down
//     without crossing the border colour) change, and only to the paint colour;
//   - a region that holds no pixel of the paint colour is painted whole;
//   - the count of pixels written is at least the count that changed, and at least the
//     region's size when it is painted whole.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/flood_fill.hpp"

namespace {

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "fill_fuzz: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  constexpr std::size_t header = 6;
  std::uint8_t h[header] = {};
  for (std::size_t i = 0; i < header && i < size; ++i) h[i] = data[i];
  const int width = h[0] % 40 + 1;
  const int height = h[1] % 40 + 1;
  const int x = static_cast<std::int8_t>(h[2]);
  const int y = static_cast<std::int8_t>(h[3]);
  const auto paint = static_cast<std::uint8_t>(h[4] % 4);
  const auto border = static_cast<std::uint8_t>(h[5] % 4);
  const auto area = static_cast<std::size_t>(width * height);

  std::vector<std::uint8_t> before(area, 0);
  for (std::size_t i = 0; i < area && header + i < size; ++i) before[i] = data[header + i] % 4;
  const auto pixels = std::make_unique<std::uint8_t[]>(area);
  for (std::size_t i = 0; i < area; ++i) pixels[i] = before[i];

  const std::int64_t written = qolt::flood_fill(qolt::Surface{pixels.get(), width, height}, x, y, paint, border);

  // The region, by a plain search from the point.
  std::vector<bool> in_region(area, false);
  std::size_t region_size = 0;
  bool holds_paint = false;
  if (x >= 0 && x < width && y >= 0 && y < height && before[static_cast<std::size_t>(y * width + x)] != border) {
    std::vector<int> todo = {y * width + x};
    in_region[static_cast<std::size_t>(todo[0])] = true;
    while (!todo.empty()) {
      const int at = todo.back();
      todo.pop_back();
      ++region_size;
      holds_paint = holds_paint || before[static_cast<std::size_t>(at)] == paint;
      const int ax = at % width, ay = at / width;
      const int next[4][2] = {{ax - 1, ay}, {ax + 1, ay}, {ax, ay - 1}, {ax, ay + 1}};
      for (const auto& n : next) {
        if (n[0] < 0 || n[0] >= width || n[1] < 0 || n[1] >= height) continue;
        const auto i = static_cast<std::size_t>(n[1] * width + n[0]);
        if (in_region[i] || before[i] == border) continue;
        in_region[i] = true;
        todo.push_back(n[1] * width + n[0]);
      }
    }
  }

  if (region_size == 0 && written != 0) fail("a point off the surface or on the border wrote pixels");
  std::int64_t changed = 0;
  for (std::size_t i = 0; i < area; ++i) {
    if (pixels[i] == before[i]) {
      if (in_region[i] && !holds_paint && before[i] != paint) fail("a region without the paint colour was left partly unpainted");
      continue;
    }
    ++changed;
    if (!in_region[i]) fail("a pixel outside the region changed");
    if (pixels[i] != paint) fail("a pixel changed to another colour than the paint");
  }
  if (written < changed) fail("fewer pixels counted than changed");
  if (!holds_paint && written < static_cast<std::int64_t>(region_size)) fail("fewer pixels counted than the region holds");
  return 0;
}
