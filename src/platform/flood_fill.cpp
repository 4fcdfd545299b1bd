#include "platform/flood_fill.hpp"

#include <vector>

namespace qolt {

namespace {

// One horizontal run of the fill, with the run it was found from (so that the scan back into
// that row can pass over it: it is already painted and would change nothing).
struct Run {
  std::int16_t left, right, y;
  std::int16_t parent_left, parent_right;
  std::int8_t from;  // -1: found from the row above, +1: from the row below, 0: the first run
};

}  // namespace

std::int64_t flood_fill(Surface surface, int x, int y, std::uint8_t paint, std::uint8_t border) {
  std::uint8_t* const px = surface.pixels;
  const int width = surface.width;
  const int height = surface.height;
  if (x < 0 || x >= width || y < 0 || y >= height || px[y * width + x] == border) return 0;

  std::vector<Run> queue;
  queue.reserve(256);
  auto run_through = [&](int sx, int row, int parent_left, int parent_right, int from) {
    const std::uint8_t* r = px + row * width;
    int l = sx;
    int rt = sx;
    while (l > 0 && r[l - 1] != border) --l;
    while (rt < width - 1 && r[rt + 1] != border) ++rt;
    queue.push_back(Run{static_cast<std::int16_t>(l), static_cast<std::int16_t>(rt), static_cast<std::int16_t>(row),
                        static_cast<std::int16_t>(parent_left), static_cast<std::int16_t>(parent_right),
                        static_cast<std::int8_t>(from)});
    return rt;
  };
  // Looks along `row` under the columns left..right for runs not yet known to be painted.
  auto scan = [&](const Run& run, int row, int from) {
    if (row < 0 || row >= height) return;
    const std::uint8_t* r = px + row * width;
    const bool toward_parent = run.from != 0 && row == run.y + run.from;
    for (int sx = run.left; sx <= run.right; ++sx) {
      if (toward_parent && sx >= run.parent_left && sx <= run.parent_right) {
        sx = run.parent_right;
        continue;
      }
      if (r[sx] == border) continue;
      sx = run_through(sx, row, run.left, run.right, from) + 1;  // the pixel after a run is border
    }
  };

  run_through(x, y, 0, -1, 0);
  std::int64_t written = 0;
  for (std::size_t head = 0; head < queue.size(); ++head) {
    const Run run = queue[head];
    std::uint8_t* r = px + run.y * width;
    bool changed = false;
    for (int i = run.left; i <= run.right; ++i) {
      changed |= r[i] != paint;
      r[i] = paint;
    }
    written += run.right - run.left + 1;
    if (!changed && head != 0) continue;
    scan(run, run.y - 1, 1);
    scan(run, run.y + 1, -1);
  }
  return written;
}

}  // namespace qolt
