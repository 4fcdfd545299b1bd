#include "platform/screen.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/errors.hpp"

namespace qolt {

namespace {
constexpr int cell_pixels = 64;

// Paints a character cell of the 256-colour screen, its top-left pixel at `at`: the glyph's
// pixels in `ink`, the others 0, a row of eight at a time.
void paint_cell(std::uint8_t* at, unsigned char c, std::uint8_t ink) {
  const GlyphMasks& masks = glyph_masks(c);
  const std::uint64_t inks = ink * std::uint64_t{0x0101'0101'0101'0101};
  auto paint_row = [&](std::size_t y) {
    const std::uint64_t row = masks[y] & inks;
    std::memcpy(at + y * Screen::width, &row, sizeof row);
  };
  paint_row(0), paint_row(1), paint_row(2), paint_row(3), paint_row(4), paint_row(5), paint_row(6), paint_row(7);
}
}  // namespace

Screen::Screen(MachineTime& time) : time_(time) {
  palette_ = default_palette();
  draw_.reset(static_cast<std::uint8_t>(text_colour_));
}

ScreenContents Screen::contents() const {
  ScreenContents c;
  c.mode = mode_;
  c.columns = columns_;
  c.row = row_;
  c.column = column_;
  c.text_colour = text_colour_;
  c.pixels = pixels_;
  c.palette = palette_;
  c.cells = cells_;
  c.draw = draw_;
  return c;
}

void Screen::restore(const ScreenContents& c) {
  mode_ = c.mode;
  columns_ = c.columns;
  row_ = c.row;
  column_ = c.column;
  text_colour_ = c.text_colour;
  pixels_ = c.pixels;
  palette_ = c.palette;
  cells_ = c.cells;
  draw_ = c.draw;
  touch();
}

void Screen::set_mode(ScreenMode mode) {
  const auto& costs = time_.costs();
  switch (mode) {
    case ScreenMode::graphics256:
      columns_ = 40;
      break;
    case ScreenMode::graphics2:
      columns_ = 80;
      break;
    case ScreenMode::text:
      // Text takes its width from the mode in use before it.
      columns_ = (mode_ == ScreenMode::graphics2 || (mode_ == ScreenMode::text && columns_ == 80)) ? 80 : 40;
      break;
  }
  mode_ = mode;
  pixels_.fill(0);
  cells_.fill(TextCell{});
  palette_ = default_palette();
  text_colour_ = mode == ScreenMode::text ? 7 : 15;
  if (mode == ScreenMode::graphics256) text_colour_ = 15;
  row_ = 1;
  column_ = 1;
  draw_.reset(static_cast<std::uint8_t>(text_colour_));
  time_.charge(costs.screen_pixel * width * height + costs.palette_entry * 256);
  touch();
}

void Screen::clear_screen() {
  if (mode_ == ScreenMode::graphics256) {
    pixels_.fill(0);
    draw_.reset(static_cast<std::uint8_t>(text_colour_));
  } else {
    cells_.fill(TextCell{});
  }
  row_ = 1;
  column_ = 1;
  time_.charge(time_.costs().screen_pixel * width * height);
  touch();
}

void Screen::reset_palette() {
  palette_ = default_palette();
  time_.charge(time_.costs().palette_entry * 256);
  touch();
}

void Screen::set_palette(std::int64_t index, std::int64_t value) {
  if (index < 0 || index > 255) throw IllegalFunctionCall{};
  if (value == -1) {
    time_.charge(time_.costs().statement);
    return;
  }
  if (value < 0 || (value & ~std::int64_t{0x3F3F3F}) != 0) throw IllegalFunctionCall{};
  palette_[static_cast<std::size_t>(index)] =
      Rgb6{static_cast<std::uint8_t>(value & 0x3F), static_cast<std::uint8_t>((value >> 8) & 0x3F),
           static_cast<std::uint8_t>((value >> 16) & 0x3F)};
  time_.charge(time_.costs().palette_entry);
  touch();
}

void Screen::locate(int row, int column) {
  if (row < 1 || row > text_rows || column < 1 || column > columns_) throw IllegalFunctionCall{};
  row_ = row;
  column_ = column;
  time_.charge(time_.costs().statement);
}

void Screen::set_text_colour(int colour) {
  const int limit = mode_ == ScreenMode::graphics256 ? 255 : 31;
  if (colour < 0 || colour > limit) throw IllegalFunctionCall{};
  text_colour_ = colour;
  time_.charge(time_.costs().statement);
}

void Screen::set_text_colours(int colour, int background) {
  if (mode_ == ScreenMode::graphics256) throw IllegalFunctionCall{};
  if (background < 0 || background > 15) throw IllegalFunctionCall{};
  set_text_colour(colour);
}

void Screen::put_char(unsigned char c) {
  if (column_ > columns_) line_end();
  if (mode_ == ScreenMode::graphics256) {
    paint_cell(&pixels_[static_cast<std::size_t>((row_ - 1) * 8 * width + (column_ - 1) * 8)], c,
               static_cast<std::uint8_t>(text_colour_));
    time_.charge(time_.costs().pixel * cell_pixels);
  } else if (mode_ == ScreenMode::text) {
    cells_[static_cast<std::size_t>((row_ - 1) * 80 + (column_ - 1))] =
        TextCell{static_cast<char>(c), static_cast<std::uint8_t>(text_colour_ & 15)};
    time_.charge(time_.costs().pixel * cell_pixels);
  }
  ++column_;
  touch();
}

void Screen::scroll() {
  if (mode_ == ScreenMode::graphics256) {
    // Text rows 2..24 move up to rows 1..23; row 24 becomes empty; row 25 stays.
    std::memmove(&pixels_[0], &pixels_[8 * width], static_cast<std::size_t>(184 * width));
    std::fill(&pixels_[184 * width], &pixels_[192 * width], std::uint8_t{0});
    time_.charge(time_.costs().screen_pixel * 192 * width);
  } else {
    std::copy(&cells_[80], &cells_[24 * 80], &cells_[0]);
    std::fill(&cells_[23 * 80], &cells_[24 * 80], TextCell{});
    time_.charge(time_.costs().screen_pixel * 24 * 80 * cell_pixels / 8);
  }
  touch();
}

void Screen::line_end() {
  if (row_ >= 24) {
    scroll();
    row_ = 24;
  } else {
    ++row_;
  }
  column_ = 1;
}

void Screen::print_item(std::string_view text, bool want_line_end) {
  if (mode_ == ScreenMode::graphics2) {
    // Nothing is drawn in the two-colour mode; the cursor still moves.
  }
  const int left = columns_ - column_ + 1;
  if (static_cast<int>(text.size()) > left && column_ != 1) line_end();
  if (mode_ == ScreenMode::graphics256 && !text.empty() && static_cast<int>(text.size()) <= columns_ - column_ + 1) {
    // All of it fits the row: when no sync can fall between its cells, they are painted
    // together and charged once.
    const Nanos total = time_.costs().pixel * cell_pixels * static_cast<Nanos>(text.size());
    if (time_.quiet_for(total)) {
      std::uint8_t* at = &pixels_[static_cast<std::size_t>((row_ - 1) * 8 * width + (column_ - 1) * 8)];
      const auto ink = static_cast<std::uint8_t>(text_colour_);
      for (std::size_t i = 0; i < text.size(); ++i) paint_cell(at + 8 * i, static_cast<unsigned char>(text[i]), ink);
      column_ += static_cast<int>(text.size());
      time_.charge(total);
      touch();
      text = {};
    }
  }
  for (char ch : text) {
    if (mode_ == ScreenMode::graphics2) {
      if (column_ > columns_) line_end();
      ++column_;
    } else {
      put_char(static_cast<unsigned char>(ch));
    }
  }
  if (want_line_end) line_end();
  time_.charge(time_.costs().statement);
}

void Screen::print_text(std::string_view text, bool want_line_end) { print_item(text, want_line_end); }

void Screen::print_number(float value, bool want_line_end) { print_item(format_number(value), want_line_end); }

std::vector<std::string> Screen::text_lines() const {
  std::vector<std::string> lines;
  for (int r = 1; r <= text_rows; ++r) {
    std::string line;
    for (int c = 1; c <= columns_; ++c) line += cell(r, c).ch;
    lines.push_back(std::move(line));
  }
  return lines;
}

IndexedImage Screen::snapshot() const {
  IndexedImage img;
  img.palette = palette_;
  if (mode_ == ScreenMode::graphics256) {
    img.width = width;
    img.height = height;
    img.pixels.assign(pixels_.begin(), pixels_.end());
    return img;
  }
  img.width = mode_ == ScreenMode::graphics2 ? 640 : columns_ * 8;
  img.height = height;
  img.pixels.assign(static_cast<std::size_t>(img.width * img.height), 0);
  if (mode_ == ScreenMode::text) {
    for (int r = 0; r < text_rows; ++r) {
      for (int c = 0; c < columns_; ++c) {
        const TextCell& tc = cells_[static_cast<std::size_t>(r * 80 + c)];
        const Glyph& g = glyph(static_cast<unsigned char>(tc.ch));
        for (int y = 0; y < 8; ++y) {
          for (int x = 0; x < 8; ++x) {
            if (g[static_cast<std::size_t>(y)] & (0x80 >> x)) {
              img.pixels[static_cast<std::size_t>((r * 8 + y) * img.width + c * 8 + x)] = tc.colour;
            }
          }
        }
      }
    }
  }
  return img;
}

}  // namespace qolt
