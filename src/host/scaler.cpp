#include "host/scaler.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace qolt {

PictureRect picture_rect(int width, int height, bool aspect) {
  const int fw = frame_width;
  const int fh = frame_height(aspect);
  if (width <= 0 || height <= 0) return {};
  PictureRect r{0, 0, width, height};
  if (static_cast<long>(width) * fh <= static_cast<long>(height) * fw) {
    r.h = static_cast<int>((static_cast<long>(width) * fh + fw / 2) / fw);
  } else {
    r.w = static_cast<int>((static_cast<long>(height) * fw + fh / 2) / fh);
  }
  r.x = (width - r.w) / 2;
  r.y = (height - r.h) / 2;
  return r;
}

ScaleMap make_scale_map(int source, int destination) {
  ScaleMap m;
  const auto n = static_cast<std::size_t>(destination > 0 ? destination : 0);
  m.first.resize(n);
  m.second.resize(n);
  m.share.resize(n);
  if (source <= 0 || destination <= 0) return m;
  const long s = source;
  const long d = destination;
  for (std::size_t i = 0; i < n; ++i) {
    const long x = static_cast<long>(i);
    // Destination pixel x covers the source from x*s/d to (x+1)*s/d (here in 1/d units).
    const long from = x * s;
    const long to = (x + 1) * s;
    const long p0 = from / d;
    const long p1 = (to - 1) / d;  // the last source pixel it touches
    int first = static_cast<int>(p0);
    int share = 0;
    if (d < s) {
      first = static_cast<int>(std::min((2 * x + 1) * s / (2 * d), s - 1));  // shrinking: nearest
    } else if (p1 > p0) {
      // Enlarging: it straddles a seam; the second pixel's part of it, in 256ths.
      share = static_cast<int>(((to - p1 * d) * 256 + s / 2) / s);
      if (share >= 256) {
        first = static_cast<int>(p1);
        share = 0;
      }
    }
    m.first[i] = first;
    m.second[i] = share == 0 ? first : static_cast<int>(p1);
    m.share[i] = static_cast<std::uint8_t>(share);
  }
  return m;
}

namespace {
// Row `a` and row `b` mixed byte by byte, `share` 256ths of `b`: a loop the compiler turns
// into vector instructions (the seams of a 4:3 picture are a quarter of its rows).
void blend_row(const std::uint32_t* a, const std::uint32_t* b, std::uint32_t* out, std::size_t pixels,
               std::uint32_t share) {
  const auto* pa = reinterpret_cast<const std::uint8_t*>(a);
  const auto* pb = reinterpret_cast<const std::uint8_t*>(b);
  auto* po = reinterpret_cast<std::uint8_t*>(out);
  const auto keep = static_cast<std::uint16_t>(256 - share);
  const auto take = static_cast<std::uint16_t>(share);
  for (std::size_t i = 0; i < pixels * 4; ++i) {
    po[i] = static_cast<std::uint8_t>((pa[i] * keep + pb[i] * take) >> 8);
  }
}

inline std::uint32_t blend(std::uint32_t a, std::uint32_t b, std::uint32_t share) {
  const std::uint32_t keep = 256 - share;
  const std::uint32_t rb = (((a & 0x00FF00FFu) * keep + (b & 0x00FF00FFu) * share) >> 8) & 0x00FF00FFu;
  const std::uint32_t ga = ((((a >> 8) & 0x00FF00FFu) * keep + ((b >> 8) & 0x00FF00FFu) * share)) & 0xFF00FF00u;
  return rb | ga;
}

// Each of the `n` pixels of `in` written `K` times over.
template <int K>
void repeat_pixels(const std::uint32_t* in, int n, std::uint32_t* out) {
  for (int x = 0; x < n; ++x, out += K) {
    const std::uint32_t p = in[x];
    for (int k = 0; k < K; ++k) out[k] = p;
  }
}
}  // namespace

RowBand PictureScaler::scale(const std::uint32_t* src, int sw, int sh, std::uint32_t* dst, int dst_pitch, int dw,
                             int dh, int from, int to) {
  if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return {};
  if (sw != sw_ || dw != dw_) {
    across_ = make_scale_map(sw, dw);
    ready_ = false;
  }
  if (sh != sh_ || dh != dh_) {
    down_ = make_scale_map(sh, dh);
    ready_ = false;
  }
  sw_ = sw;
  sh_ = sh;
  dw_ = dw;
  dh_ = dh;
  if (!ready_) {
    from = 0;
    to = sh;
  }
  from = std::max(from, 0);
  to = std::min(to, sh);
  if (to <= from) return {};
  ready_ = true;
  const auto width = static_cast<std::size_t>(dw);
  rows_.resize(width * static_cast<std::size_t>(sh));
  // Across, a whole multiple (the usual case: the 4:3 stretch only stretches the rows) has no
  // seams: each pixel is repeated.
  const int repeat = dw % sw == 0 ? dw / sw : 0;
  for (int y = from; y < to; ++y) {
    const std::uint32_t* in = src + static_cast<std::ptrdiff_t>(y) * sw;
    std::uint32_t* out = rows_.data() + static_cast<std::size_t>(y) * width;
    switch (repeat) {
      case 1:
        std::memcpy(out, in, width * sizeof(std::uint32_t));
        break;
      case 2:
        repeat_pixels<2>(in, sw, out);
        break;
      case 3:
        repeat_pixels<3>(in, sw, out);
        break;
      case 4:
        repeat_pixels<4>(in, sw, out);
        break;
      default:
        for (std::size_t x = 0; x < width; ++x) {
          const std::uint32_t a = in[across_.first[x]];
          out[x] = across_.share[x] == 0 ? a : blend(a, in[across_.second[x]], across_.share[x]);
        }
    }
  }
  // The destination rows made of the changed source rows (the map only grows down the rows).
  RowBand band{dh, 0};
  for (int y = 0; y < dh; ++y) {
    const auto yy = static_cast<std::size_t>(y);
    if (down_.second[yy] >= from && down_.first[yy] < to) {
      band.first = std::min(band.first, y);
      band.last = y + 1;
    }
  }
  for (int y = band.first; y < band.last; ++y) {
    const auto yy = static_cast<std::size_t>(y);
    const std::uint32_t* a = rows_.data() + static_cast<std::size_t>(down_.first[yy]) * width;
    std::uint32_t* out = dst + static_cast<std::ptrdiff_t>(y) * dst_pitch;
    if (down_.share[yy] == 0) {
      std::memcpy(out, a, width * sizeof(std::uint32_t));
      continue;
    }
    const std::uint32_t* b = rows_.data() + static_cast<std::size_t>(down_.second[yy]) * width;
    blend_row(a, b, out, width, down_.share[yy]);
  }
  return band;
}

}  // namespace qolt
