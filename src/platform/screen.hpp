#pragma once
// The one display of the emulated PC: 320x200 pixels of palette indices with a 40x25 grid of
// 8x8 text cells over them, a 256-entry palette of 6-bit levels, and the 80x25 text mode.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/draw_state.hpp"
#include "platform/machine_time.hpp"
#include "platform/drawn_area.hpp"

namespace qolt {

enum class ScreenMode : std::uint8_t {
  text,         // colour text, 25 rows; as wide as the mode before it (80 after graphics2, else 40)
  graphics256,  // 320x200, 256 colours, a 40x25 text grid over the pixels
  graphics2,    // 640x200, two colours, 80 text columns: only a step on the way to 80-column text
};

struct Rgb6 {
  std::uint8_t r = 0, g = 0, b = 0;  // each 0..63
  bool operator==(const Rgb6&) const = default;
};

using Palette = std::array<Rgb6, 256>;

// The VGA's default palette of the 256-colour mode.
const Palette& default_palette();

// The 8x8 character font: 8 rows per character, top row first, bit 7 the leftmost pixel.
using Glyph = std::array<std::uint8_t, 8>;
const Glyph& glyph(unsigned char c);
// The glyph's rows as the eight pixels lie in memory: 0xFF where the pixel is set, 0 elsewhere.
using GlyphMasks = std::array<std::uint64_t, 8>;
const GlyphMasks& glyph_masks(unsigned char c);

struct TextCell {
  char ch = ' ';
  std::uint8_t colour = 7;
  bool operator==(const TextCell&) const = default;
};

// An indexed picture of what the screen shows now, for screenshots and presenting.
struct IndexedImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // width*height palette indices
  Palette palette{};
};

// Everything the screen shows and remembers (the mode, the text cursor and colour, the pixels,
// the palette, the text cells and the pen), as plain data: a save state holds it whole.
struct ScreenContents {
  ScreenMode mode = ScreenMode::text;
  int columns = 40;
  int row = 1;
  int column = 1;
  int text_colour = 15;
  std::array<std::uint8_t, 320 * 200> pixels{};
  Palette palette{};
  std::array<TextCell, 80 * 25> cells{};
  DrawState draw;
  bool operator==(const ScreenContents&) const = default;
};

class Screen {
 public:
  static constexpr int width = 320;
  static constexpr int height = 200;
  static constexpr int text_rows = 25;
  static constexpr int widest_picture = 640;  // 80 text columns, or the two-colour mode

  explicit Screen(MachineTime& time);

  // --- Modes, clearing, palette ---
  void set_mode(ScreenMode mode);
  ScreenMode mode() const { return c_.mode; }
  void clear_screen();
  void reset_palette();
  // index 0..255; value 0x00BBGGRR with 6-bit levels, or -1 to leave the entry.
  void set_palette(std::int64_t index, std::int64_t value);
  const Palette& palette() const { return c_.palette; }

  // --- Text ---
  void locate(int row, int column);
  void set_text_colour(int colour);
  // The two-argument form: a background may be given only in the text modes.
  void set_text_colours(int colour, int background);
  int text_colour() const { return c_.text_colour; }
  int cursor_row() const { return c_.row; }
  int cursor_column() const { return c_.column; }
  int text_columns() const { return c_.columns; }
  void print_text(std::string_view text, bool line_end);
  void print_number(float value, bool line_end);

  // --- Pixels (no cost charged: the operations that use them charge) ---
  std::uint8_t pixel(int x, int y) const { return c_.pixels[static_cast<std::size_t>(y * width + x)]; }
  void set_pixel(int x, int y, std::uint8_t c) { c_.pixels[static_cast<std::size_t>(y * width + x)] = c; }
  static bool on_screen(int x, int y) { return x >= 0 && x < width && y >= 0 && y < height; }
  std::uint8_t* pixel_data() { return c_.pixels.data(); }
  const std::uint8_t* pixel_data() const { return c_.pixels.data(); }

  DrawState& draw_state() { return c_.draw; }
  const DrawState& draw_state() const { return c_.draw; }
  ReadScripts& read_scripts() { return read_scripts_; }
  MachineTime& time() { return time_; }

  // Text mode cells, row-major 80x25 (the 40-column text mode uses the first 40 of each row).
  const TextCell& cell(int row, int column) const {
    return c_.cells[static_cast<std::size_t>((row - 1) * 80 + (column - 1))];
  }
  // The rows of the text screen as strings (trailing spaces kept), for state dumps.
  std::vector<std::string> text_lines() const;

  // The contents as they are now, and a return to contents taken earlier (the scripts read
  // lately are kept: they depend on no contents).
  const ScreenContents& contents() const { return c_; }
  void restore(const ScreenContents& c) {
    c_ = c;
    touch();
  }

  // What the screen shows now: 320x200 in graphics, 640x200 (80 columns of 8x8 cells) in text.
  IndexedImage snapshot() const;
  // Counts the operations that drew on the screen or changed its palette (a cheap check for
  // presenting: the same count, the same picture).
  std::uint64_t generation() const { return generation_; }
  // An operation drew: on any pixels (touch), on rows first..last-1 (touch_rows), on those
  // rows' columns from..to-1 (touch_area), or on runs of pixels (touch_spans).
  void touch() {
    ++generation_;
    drawn_.add_all();
  }
  void touch_rows(int first, int last) {
    ++generation_;
    drawn_.add(first, last);
  }
  void touch_area(int first, int last, int from, int to) {
    ++generation_;
    drawn_.add(first, last, from, to);
  }
  template <typename Spans>
  void touch_spans(const Spans& spans) {
    ++generation_;
    for (const RowSpan& s : spans) drawn_.add(s);
  }
  // Only the palette changed: no pixel was drawn.
  void touch_palette() { ++generation_; }
  // What was drawn on since forget_drawn() (everything until it is first called): only that
  // can differ from what a presenter saw then.
  const DrawnArea& drawn() const { return drawn_; }
  void forget_drawn() { drawn_.clear(); }

 private:
  void put_char(unsigned char c);
  void line_end();
  void scroll();
  void print_item(std::string_view text, bool line_end);

  MachineTime& time_;
  ScreenContents c_;
  ReadScripts read_scripts_;
  std::uint64_t generation_ = 0;
  DrawnArea drawn_;
};

// The number as the PC's number printer writes it: sign position, up to 7 significant digits,
// E-notation where those do not fit, and one trailing space.
std::string format_number(float value);

}  // namespace qolt
