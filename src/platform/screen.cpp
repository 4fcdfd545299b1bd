/*
 * Keeps the emulated display's contents and changes them one operation at a time: state in `c_` is
 * altered, what was drawn is marked through the touch calls, and machine time is charged. Printed
 * text and numbers both go through `print_item`, which paints a whole item at once or hands it to
 * `put_char` cell by cell; `line_end` and `scroll` move the cursor and the picture. Graphics text
 * lives in the pixels, text-mode text in the cells, and `snapshot` turns either into one indexed
 * picture.
 */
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
  // The multiplication copies the ink into all eight bytes, so ink 0x0F becomes
  // 0x0F0F0F0F0F0F0F0F; the mask then keeps it only where the glyph has a pixel.
  const std::uint64_t inks = ink * std::uint64_t{0x0101'0101'0101'0101};
  auto paint_row = [&](std::size_t y) {
    const std::uint64_t row = masks[y] & inks;
    std::memcpy(at + y * Screen::width, &row, sizeof row);
  };
  paint_row(0), paint_row(1), paint_row(2), paint_row(3), paint_row(4), paint_row(5), paint_row(6), paint_row(7);
}
}  // namespace

Screen::Screen(MachineTime& time) : time_(time) {
  c_.palette = default_palette();
  c_.draw.reset(static_cast<std::uint8_t>(c_.text_colour));
}

void Screen::set_mode(ScreenMode mode) {
  const auto& costs = time_.costs();
  switch (mode) {
    case ScreenMode::graphics256:
      c_.columns = 40;
      break;
    case ScreenMode::graphics2:
      c_.columns = 80;
      break;
    case ScreenMode::text:
      // Text takes its width from the mode in use before it.
      c_.columns = (c_.mode == ScreenMode::graphics2 || (c_.mode == ScreenMode::text && c_.columns == 80)) ? 80 : 40;
      break;
  }
  // Stored only after the switch, which still needs the old mode to choose the text width.
  c_.mode = mode;
  c_.pixels.fill(0);
  c_.cells.fill(TextCell{});
  c_.palette = default_palette();
  c_.text_colour = mode == ScreenMode::text ? 7 : 15;
  if (mode == ScreenMode::graphics256) c_.text_colour = 15;
  c_.row = 1;
  c_.column = 1;
  // The pen starts in the text colour, so this has to follow the colour's assignment.
  c_.draw.reset(static_cast<std::uint8_t>(c_.text_colour));
  touch();
  time_.charge(costs.screen_pixel * width * height + costs.palette_entry * 256);
}

// Palette, text colour and mode survive a clear; the pen is reset only in graphics256.
void Screen::clear_screen() {
  if (c_.mode == ScreenMode::graphics256) {
    c_.pixels.fill(0);
    c_.draw.reset(static_cast<std::uint8_t>(c_.text_colour));
  } else {
    c_.cells.fill(TextCell{});
  }
  c_.row = 1;
  c_.column = 1;
  touch();
  time_.charge(time_.costs().screen_pixel * width * height);
}

void Screen::reset_palette() {
  c_.palette = default_palette();
  touch_palette();
  time_.charge(time_.costs().palette_entry * 256);
}

void Screen::set_palette(std::int64_t index, std::int64_t value) {
  if (index < 0 || index > 255) throw IllegalFunctionCall{};
  // Tested before the range check, which would refuse -1 as negative.
  if (value == -1) {
    time_.charge(time_.costs().statement);
    return;
  }
  // Refuses any bit outside the three 6-bit levels: 0x102030 passes and gives r 48, g 32, b 16,
  // while 0x40 is refused.
  if (value < 0 || (value & ~std::int64_t{0x3F3F3F}) != 0) throw IllegalFunctionCall{};
  c_.palette[static_cast<std::size_t>(index)] =
      Rgb6{static_cast<std::uint8_t>(value & 0x3F), static_cast<std::uint8_t>((value >> 8) & 0x3F),
           static_cast<std::uint8_t>((value >> 16) & 0x3F)};
  touch_palette();
  time_.charge(time_.costs().palette_entry);
}

void Screen::locate(int row, int column) {
  // Row 25 can be reached only through here, since `line_end` never moves the cursor below row 24.
  if (row < 1 || row > text_rows || column < 1 || column > c_.columns) throw IllegalFunctionCall{};
  c_.row = row;
  c_.column = column;
  time_.charge(time_.costs().statement);
}

void Screen::set_text_colour(int colour) {
  const int limit = c_.mode == ScreenMode::graphics256 ? 255 : 31;
  if (colour < 0 || colour > limit) throw IllegalFunctionCall{};
  c_.text_colour = colour;
  time_.charge(time_.costs().statement);
}

void Screen::set_text_colours(int colour, int background) {
  if (c_.mode == ScreenMode::graphics256) throw IllegalFunctionCall{};
  // Checked before the colour is stored, so a refused call leaves the text colour as it was.
  if (background < 0 || background > 15) throw IllegalFunctionCall{};
  set_text_colour(colour);
}

void Screen::put_char(unsigned char c) {
  // After a row's last cell the column stands one past the edge, and the wrap waits for the next
  // character. A full row followed by a line end thus moves down one row, not two.
  if (c_.column > c_.columns) line_end();
  if (c_.mode == ScreenMode::graphics256) {
    paint_cell(&c_.pixels[static_cast<std::size_t>((c_.row - 1) * 8 * width + (c_.column - 1) * 8)], c,
               static_cast<std::uint8_t>(c_.text_colour));
    touch_area((c_.row - 1) * 8, c_.row * 8, (c_.column - 1) * 8, c_.column * 8);
    time_.charge(time_.costs().pixel * cell_pixels);
  } else {
    if (c_.mode == ScreenMode::text) {
      // Rows lie 80 cells apart even with 40 columns. Only the colour's low four bits reach the
      // cell: 23 is stored as 7.
      c_.cells[static_cast<std::size_t>((c_.row - 1) * 80 + (c_.column - 1))] =
          TextCell{static_cast<char>(c), static_cast<std::uint8_t>(c_.text_colour & 15)};
      touch();
      time_.charge(time_.costs().pixel * cell_pixels);
    } else {
      touch();
    }
  }
  ++c_.column;
}

void Screen::scroll() {
  if (c_.mode == ScreenMode::graphics256) {
    // Text rows 2..24 move up to rows 1..23; row 24 becomes empty; row 25 stays.
    std::memmove(&c_.pixels[0], &c_.pixels[8 * width], static_cast<std::size_t>(184 * width));
    std::fill(&c_.pixels[184 * width], &c_.pixels[192 * width], std::uint8_t{0});
    touch();
    time_.charge(time_.costs().screen_pixel * 192 * width);
  } else {
    // Copying forwards is sound for these overlapping ranges because the destination starts before
    // the source. Row 25, from cell 1920 on, is untouched.
    std::copy(&c_.cells[80], &c_.cells[24 * 80], &c_.cells[0]);
    std::fill(&c_.cells[23 * 80], &c_.cells[24 * 80], TextCell{});
    touch();
    time_.charge(time_.costs().screen_pixel * 24 * 80 * cell_pixels / 8);
  }
}

void Screen::line_end() {
  if (c_.row >= 24) {
    scroll();
    c_.row = 24;
  } else {
    ++c_.row;
  }
  c_.column = 1;
}

void Screen::print_item(std::string_view text, bool want_line_end) {
  if (c_.mode == ScreenMode::graphics2) {
    // Nothing is drawn in the two-colour mode; the cursor still moves.
  }
  const int left = c_.columns - c_.column + 1;
  // An item that does not fit the rest of the row starts on the next: at column 36 of 40 five
  // cells are left, so six characters move down. From column 1 a longer item is written anyway and
  // wraps in the loop below.
  if (static_cast<int>(text.size()) > left && c_.column != 1) line_end();
  // The room is worked out afresh because `line_end` may just have moved the cursor.
  if (c_.mode == ScreenMode::graphics256 && !text.empty() && static_cast<int>(text.size()) <= c_.columns - c_.column + 1) {
    // All of it fits the row: when no sync can fall between its cells, they are painted
    // together and charged once.
    const Nanos total = time_.costs().pixel * cell_pixels * static_cast<Nanos>(text.size());
    if (time_.quiet_for(total)) {
      std::uint8_t* at = &c_.pixels[static_cast<std::size_t>((c_.row - 1) * 8 * width + (c_.column - 1) * 8)];
      const auto ink = static_cast<std::uint8_t>(c_.text_colour);
      for (std::size_t i = 0; i < text.size(); ++i) paint_cell(at + 8 * i, static_cast<unsigned char>(text[i]), ink);
      touch_area((c_.row - 1) * 8, c_.row * 8, (c_.column - 1) * 8,
                 (c_.column - 1 + static_cast<int>(text.size())) * 8);
      c_.column += static_cast<int>(text.size());
      time_.charge(total);
      // Emptied so that the loop below prints nothing twice; the line end and the statement's
      // charge still follow.
      text = {};
    }
  }
  for (char ch : text) {
    if (c_.mode == ScreenMode::graphics2) {
      if (c_.column > c_.columns) line_end();
      ++c_.column;
    } else {
      put_char(static_cast<unsigned char>(ch));
    }
  }
  if (want_line_end) line_end();
  time_.charge(time_.costs().statement);
}

void Screen::print_text(std::string_view text, bool want_line_end) { print_item(text, want_line_end); }

// The sign position and trailing space count towards the fit: 12 takes four cells.
void Screen::print_number(float value, bool want_line_end) { print_item(format_number(value), want_line_end); }

// Reads the cells only, so text printed in graphics256 does not appear here.
std::vector<std::string> Screen::text_lines() const {
  std::vector<std::string> lines;
  for (int r = 1; r <= text_rows; ++r) {
    std::string line;
    for (int c = 1; c <= c_.columns; ++c) line += cell(r, c).ch;
    lines.push_back(std::move(line));
  }
  return lines;
}

IndexedImage Screen::snapshot() const {
  IndexedImage img;
  img.palette = c_.palette;
  if (c_.mode == ScreenMode::graphics256) {
    img.width = width;
    img.height = height;
    img.pixels.assign(c_.pixels.begin(), c_.pixels.end());
    return img;
  }
  img.width = c_.mode == ScreenMode::graphics2 ? 640 : c_.columns * 8;
  img.height = height;
  // Index 0 everywhere is the background of text cells and the whole picture in graphics2.
  img.pixels.assign(static_cast<std::size_t>(img.width * img.height), 0);
  if (c_.mode == ScreenMode::text) {
    for (int r = 0; r < text_rows; ++r) {
      for (int c = 0; c < c_.columns; ++c) {
        const TextCell& tc = c_.cells[static_cast<std::size_t>(r * 80 + c)];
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
