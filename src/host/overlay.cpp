#include "host/overlay.hpp"

#include <algorithm>

#include "platform/screen.hpp"

namespace qolt {

namespace {

// A line of text in the PC's own 8x8 characters on a dark box with a light rim, centred
// across, its top at row `top` of a 320x200 frame; `sx` and `sy` blow it up to the picture's
// size (the text modes' pictures are larger).
void draw_line(Picture& p, const std::string& text, int top) {
  const int sx = std::max(1, p.width() / 320);
  const int sy = std::max(1, p.height() / 200);
  const int chars = static_cast<int>(std::min<std::size_t>(text.size(), 38));
  const int box_w = (chars * 8 + 8) * sx;
  const int box_h = 16 * sy;
  const int x0 = (p.width() - box_w) / 2;
  const int y0 = top * sy;
  const std::uint32_t ink = pixel_of(Rgb6{63, 63, 63}, p.order());
  const std::uint32_t rim = pixel_of(Rgb6{42, 42, 42}, p.order());
  const std::uint32_t back = pixel_of(Rgb6{0, 0, 8}, p.order());
  for (int y = std::max(0, y0); y < std::min(p.height(), y0 + box_h); ++y) {
    std::uint32_t* row = p.mutable_row(y);
    for (int x = std::max(0, x0); x < std::min(p.width(), x0 + box_w); ++x) {
      const bool edge = y < y0 + sy || y >= y0 + box_h - sy || x < x0 + sx || x >= x0 + box_w - sx;
      row[x] = edge ? rim : back;
    }
  }
  for (int i = 0; i < chars; ++i) {
    const Glyph& g = glyph(static_cast<unsigned char>(text[static_cast<std::size_t>(i)]));
    for (int gy = 0; gy < 8; ++gy) {
      for (int gx = 0; gx < 8; ++gx) {
        if (!(g[static_cast<std::size_t>(gy)] & (0x80 >> gx))) continue;
        for (int dy = 0; dy < sy; ++dy) {
          const int y = y0 + (4 + gy) * sy + dy;
          if (y < 0 || y >= p.height()) continue;
          std::uint32_t* row = p.mutable_row(y);
          for (int dx = 0; dx < sx; ++dx) {
            const int x = x0 + (4 + i * 8 + gx) * sx + dx;
            if (x >= 0 && x < p.width()) row[x] = ink;
          }
        }
      }
    }
  }
}

}  // namespace

void Overlay::set_banner(std::string text) {
  if (text != banner_) dirty_ = true;
  banner_ = std::move(text);
}

void Overlay::show_note(std::string text, Nanos until) {
  note_ = std::move(text);
  note_until_ = until;
  dirty_ = true;
}

bool Overlay::visible(Nanos real) const { return !banner_.empty() || (!note_.empty() && real < note_until_); }

bool Overlay::changed(Nanos real) const { return dirty_ || visible(real) != drawn_visible_; }

void Overlay::draw(Picture& picture, Nanos real) {
  dirty_ = false;
  drawn_visible_ = visible(real);
  if (picture.width() <= 0) return;
  if (!banner_.empty()) draw_line(picture, banner_, 92);
  if (!note_.empty() && real < note_until_) draw_line(picture, note_, 180);
}

}  // namespace qolt
