#include "host/picture.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

namespace qolt {

std::uint32_t pixel_of(const Rgb6& c, PixelOrder order) {
  const std::uint32_t r = level_8bit(c.r), g = level_8bit(c.g), b = level_8bit(c.b);
  return order == PixelOrder::xrgb ? 0xFF000000u | (r << 16) | (g << 8) | b : 0xFF000000u | (b << 16) | (g << 8) | r;
}

namespace {
// Which of the 256 colours `n` palette indices show, as bits.
ColourSet colours_of(const std::uint8_t* indices, std::size_t n) {
  ColourSet set{};
  for (std::size_t x = 0; x < n; ++x) set[indices[x] >> 6] |= std::uint64_t{1} << (indices[x] & 63);
  return set;
}

// Adds `more` to `to`; returns the colours that were not in it.
ColourSet add_colours(ColourSet& to, const ColourSet& more) {
  ColourSet added;
  for (std::size_t i = 0; i < to.size(); ++i) {
    added[i] = more[i] & ~to[i];
    to[i] |= more[i];
  }
  return added;
}

bool shares_any(const ColourSet& a, const ColourSet& b) {
  return ((a[0] & b[0]) | (a[1] & b[1]) | (a[2] & b[2]) | (a[3] & b[3])) != 0;
}
}  // namespace

bool Picture::convert_row(const std::uint8_t* indices, int y, std::size_t from, std::size_t to) {
  std::uint32_t* out = pixels_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_);
  std::uint32_t differ = 0;
  for (std::size_t x = from; x < to; ++x) {
    const std::uint32_t p = colours_[indices[x]];
    differ |= out[x] ^ p;
    out[x] = p;
  }
  return differ != 0;
}

namespace {
// The columns [from, to) of two rows of `n` palette indices outside which they are the same
// (from == to when they are the same throughout), compared eight at a time.
std::pair<std::size_t, std::size_t> differing_columns(const std::uint8_t* a, const std::uint8_t* b, std::size_t n) {
  const auto word = [](const std::uint8_t* p) {
    std::uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
  };
  std::size_t from = 0;
  while (from + 8 <= n && word(a + from) == word(b + from)) from += 8;
  while (from < n && a[from] == b[from]) ++from;
  if (from == n) return {n, n};
  std::size_t to = n;
  while (to - from >= 8 && word(a + to - 8) == word(b + to - 8)) to -= 8;
  while (to > from && a[to - 1] == b[to - 1]) --to;
  return {from, to};
}
}  // namespace

RowBand Picture::update(Screen& screen) {
  const ScreenMode mode = screen.mode();
  if (!behind(screen)) return {};
  // What was drawn on, as the screen tells it; the text modes' picture is drawn anew from the
  // cells, so all of it is looked at.
  const DrawnArea& drawn = screen.drawn();
  const std::uint8_t* indices = screen.pixel_data();
  int w = Screen::width;
  int h = Screen::height;
  if (mode != ScreenMode::graphics256) {
    text_picture_ = screen.snapshot();
    indices = text_picture_.pixels.data();
    w = text_picture_.width;
    h = text_picture_.height;
  }
  const bool everything = !ready_ || mode != mode_ || w != width_ || h != height_;
  // The colours whose pixels changed with the palette: only rows that show one of them are
  // converted again (a pulsing colour is in a few rows).
  ColourSet recoloured{};
  bool recolour = false;
  if (everything || screen.palette() != palette_) {
    // Sixteen entries at a time: a pulsing colour changes one or two of them.
    static_assert(sizeof(Rgb6) == 3 && sizeof(Palette) == 768);
    constexpr std::size_t block = 16;
    for (std::size_t first = 0; first < 256; first += block) {
      if (!everything && std::memcmp(&screen.palette()[first], &palette_[first], block * sizeof(Rgb6)) == 0) continue;
      for (std::size_t i = first; i < first + block; ++i) {
        if (!everything && screen.palette()[i] == palette_[i]) continue;
        colours_[i] = pixel_of(screen.palette()[i], order_);
        recoloured[i >> 6] |= std::uint64_t{1} << (i & 63);
        recolour = true;
      }
    }
  }
  width_ = w;
  height_ = h;
  const auto row_bytes = static_cast<std::size_t>(w);
  const std::size_t n = row_bytes * static_cast<std::size_t>(h);
  if (everything) {
    pixels_.assign(n, 0);
    indices_.assign(n, 0);
    row_colours_.assign(static_cast<std::size_t>(h), ColourSet{});
    recolour_columns_.assign(static_cast<std::size_t>(h), RecolourColumns{});
    rows_showing_.fill(RowSet{});
  }
  const bool all_drawn = everything || mode != ScreenMode::graphics256;
  // A recolouring looks at every row; otherwise only the rows drawn on can have changed.
  if (!recolour && !all_drawn && drawn.empty()) {
    screen.forget_drawn();
    generation_ = screen.generation();
    return {};
  }
  // Rows nobody drew on are as they were, unless they show a colour that changed.
  RowSet rows;
  if (all_drawn) {
    rows.add(0, h);
  } else {
    rows = drawn.rows_drawn();
    if (recolour) {
      for (std::size_t i = 0; i < recoloured.size(); ++i) {
        for (std::uint64_t b = recoloured[i]; b != 0; b &= b - 1)
          rows.add(rows_showing_[i * 64 + static_cast<std::size_t>(std::countr_zero(b))]);
      }
    }
  }
  RowBand band{h, 0};
  rows.for_each([&](int y) {
    // In a row drawn on, only its drawn columns are looked at.
    const bool drawn_row = all_drawn || drawn.rows_drawn().has(y);
    const std::uint8_t* in = indices + static_cast<std::size_t>(y) * row_bytes;
    std::uint8_t* kept = indices_.data() + static_cast<std::size_t>(y) * row_bytes;
    const auto row = static_cast<std::size_t>(y);
    ColourSet& shown = row_colours_[row];
    bool changed = false;
    if (everything) {
      std::memcpy(kept, in, row_bytes);
      shown = colours_of(in, row_bytes);
      note_colours(y, shown);
      convert_row(in, y, 0, row_bytes);
      changed = true;
    } else {
      // Most rows drawn on show what they showed (a figure put back in its place, the level's
      // lines drawn over themselves). A figure that moved changes a few columns of its rows:
      // only those are converted. Their colours join the row's; a colour that left the row
      // stays in its set until the row is next looked at whole, which only costs a needless look.
      const auto left = static_cast<std::size_t>(all_drawn ? 0 : drawn.from(y));
      const auto right = all_drawn ? row_bytes : std::min(row_bytes, static_cast<std::size_t>(drawn.to(y)));
      if (drawn_row && left < right && std::memcmp(in + left, kept + left, right - left) != 0) {
        auto [from, to] = differing_columns(in + left, kept + left, right - left);
        from += left;
        to += left;
        std::memcpy(kept + from, in + from, to - from);
        note_colours(y, add_colours(shown, colours_of(in + from, to - from)));
        recolour_columns_[row].known = false;
        changed = convert_row(in, y, from, to);
      }
      if (recolour && shares_any(shown, recoloured)) changed |= recolour_row(in, y, recoloured);
    }
    if (changed) {
      if (band.first > y) band.first = y;
      band.last = y + 1;
    }
  });
  screen.forget_drawn();
  ready_ = true;
  mode_ = mode;
  generation_ = screen.generation();
  palette_ = screen.palette();
  if (band.empty()) return {};
  return band;
}

void Picture::note_colours(int y, const ColourSet& colours) {
  for (std::size_t i = 0; i < colours.size(); ++i) {
    for (std::uint64_t b = colours[i]; b != 0; b &= b - 1)
      rows_showing_[i * 64 + static_cast<std::size_t>(std::countr_zero(b))].add(y, y + 1);
  }
}

bool Picture::recolour_row(const std::uint8_t* indices, int y, const ColourSet& recoloured) {
  const auto row = static_cast<std::size_t>(y);
  RecolourColumns& columns = recolour_columns_[row];
  ColourSet& shown = row_colours_[row];
  // A pulsing colour changes again and again in rows that stay as they are: the runs of
  // columns that show it are found once, and then only those are converted.
  const ColourSet wanted = {recoloured[0] & shown[0], recoloured[1] & shown[1], recoloured[2] & shown[2],
                            recoloured[3] & shown[3]};
  const bool covered = ((wanted[0] & ~columns.colours[0]) | (wanted[1] & ~columns.colours[1]) |
                        (wanted[2] & ~columns.colours[2]) | (wanted[3] & ~columns.colours[3])) == 0;
  if (!columns.known || !covered) {
    columns.known = true;
    columns.colours = wanted;
    columns.runs.clear();
    const auto w = static_cast<std::size_t>(width_);
    ColourSet exact{};
    for (std::size_t x = 0; x < w; ++x) {
      const std::uint8_t c = indices[x];
      const std::uint64_t bit = std::uint64_t{1} << (c & 63);
      exact[c >> 6] |= bit;
      if (!(wanted[c >> 6] & bit)) continue;
      RecolourColumns::Run* last = columns.runs.empty() ? nullptr : &columns.runs.back();
      if (last && last->from + last->length == x && last->colour == c && last->length < 255) {
        ++last->length;
      } else {
        columns.runs.push_back({static_cast<std::uint16_t>(x), 1, c});
      }
    }
    shown = exact;  // the whole row was looked at: its colours are known exactly again
  }
  // Only the runs of the colours that changed now are converted (the runs may be of more).
  std::uint32_t* out = pixels_.data() + row * static_cast<std::size_t>(width_);
  bool changed = false;
  for (const RecolourColumns::Run& run : columns.runs) {
    if (!((recoloured[run.colour >> 6] >> (run.colour & 63)) & 1)) continue;
    const std::uint32_t p = colours_[run.colour];
    for (std::uint32_t* o = out + run.from, *end = o + run.length; o != end; ++o) *o = p;
    changed = true;
  }
  return changed;
}

bool Picture::all_black() const {
  const std::uint32_t black = pixel_of(Rgb6{0, 0, 0}, order_);
  for (const std::uint32_t p : pixels_) {
    if (p != black) return false;
  }
  return true;
}

}  // namespace qolt
