// Fuzzes the drawing-command language: any pen state, any script.
//
// Input: an 11-byte header, then the script.
//   0-1 pen x, 2-3 pen y (16-bit, little end first; the pen may stand off the screen)
//   4 x fraction, 5 y fraction, 6 drawing colour, 7 scale (0 for none)
//   8-9 turn: n mod 1024; 0 or above 721 for none, else a leading "TA" of n - 361 degrees
//   10 backdrop: bit 0 the level lines, bit 1 the menu logo (borders for fills to find)
// A header cut short reads as zeros.
//
// Checked beside what the sanitizers catch:
//   - a refusal is always IllegalFunctionCall saying "Illegal function call", nothing else;
//   - drawing touches pixels only: the palette, the text cells, the cursor, the text colour
//     and the mode are as before (they sit beside the pixels inside the Screen, where a write
//     past the pixel array lands without leaving the object);
//   - without a turn the fractions only ever become 128 (an absolute move) or stay;
//   - the scale stays 0..255 and machine time never runs backwards;
//   - every pixel that changed was paid for: machine time moved on by at least the pixel cost
//     times the count of changed pixels.
// The flood fill itself is fuzzed by fill_fuzz; here it runs without coverage callbacks.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "game/level_data.hpp"
#include "game/menu_logo.hpp"
#include "platform/draw.hpp"
#include "platform/errors.hpp"
#include "platform/machine_time.hpp"
#include "platform/screen.hpp"

namespace {

using qolt::Screen;

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "draw_fuzz: %s\n", what);
  std::abort();
}

// Runs one script; false if it was refused. Anything but the game's own refusal aborts.
bool run(Screen& screen, std::string_view script) {
  try {
    qolt::draw(screen, script);
    return true;
  } catch (const qolt::IllegalFunctionCall& e) {
    if (std::string_view(e.what()) != "Illegal function call") fail("refusal with another message");
    return false;
  } catch (...) {
    fail("something other than IllegalFunctionCall escaped draw");
  }
}

// The target's own checks go without coverage callbacks (and the pixel count without address
// checks on its plain loads): a callback per text cell or per pixel would cost more than the
// drawing it checks, and their branches say nothing about the interpreter.
#define QOLT_CHECK_CODE __attribute__((no_sanitize("coverage"), noinline, flatten))

struct Surroundings {
  qolt::Palette palette;
  std::array<qolt::TextCell, 80 * 25> cells;
  int row, column, text_colour, columns;
  qolt::ScreenMode mode;

  QOLT_CHECK_CODE explicit Surroundings(const Screen& s)
      : palette(s.palette()),
        cells(),
        row(s.cursor_row()),
        column(s.cursor_column()),
        text_colour(s.text_colour()),
        columns(s.text_columns()),
        mode(s.mode()) {
    for (int r = 1; r <= 25; ++r)
      for (int c = 1; c <= 80; ++c) cells[static_cast<std::size_t>((r - 1) * 80 + c - 1)] = s.cell(r, c);
  }

  QOLT_CHECK_CODE bool operator==(const Surroundings& o) const {
    if (!(palette == o.palette) || row != o.row || column != o.column || text_colour != o.text_colour ||
        columns != o.columns || mode != o.mode)
      return false;
    for (std::size_t i = 0; i < cells.size(); ++i)
      if (cells[i].ch != o.cells[i].ch || cells[i].colour != o.cells[i].colour) return false;
    return true;
  }
};

// How many of the screen's pixels differ from `before`, eight at a time.
__attribute__((no_sanitize("coverage", "address"))) std::int64_t changed_pixels(const std::uint8_t* before,
                                                                               const std::uint8_t* after) {
  constexpr std::size_t bytes = Screen::width * Screen::height;
  static_assert(bytes % 8 == 0);
  if (std::memcmp(before, after, bytes) == 0) return 0;
  constexpr std::uint64_t low7 = 0x7f7f7f7f7f7f7f7full;
  std::int64_t n = 0;
  for (std::size_t i = 0; i < bytes; i += 8) {
    std::uint64_t a = 0, b = 0;
    std::memcpy(&a, before + i, 8);
    std::memcpy(&b, after + i, 8);
    const std::uint64_t x = a ^ b;
    // The top bit of each byte that is not zero.
    n += __builtin_popcountll((((x & low7) + low7) | x) & ~low7);
  }
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  constexpr std::size_t header_size = 11;
  std::array<std::uint8_t, header_size> h{};
  std::memcpy(h.data(), data, size < header_size ? size : header_size);
  const std::string_view script(reinterpret_cast<const char*>(data) + (size < header_size ? size : header_size),
                                size < header_size ? 0 : size - header_size);

  qolt::MachineTime time(12 * 3600 * qolt::MachineTime::second, 1.0);
  // On the heap, so that the sanitizer's guard zones surround the whole screen.
  auto screen = std::make_unique<Screen>(time);
  screen->set_mode(qolt::ScreenMode::graphics256);
  screen->locate(1, 30);
  screen->print_text("P = 7", false);  // some text cells for the check below
  if (h[10] & 1) run(*screen, qolt::level_lines);
  if (h[10] & 2)
    for (std::string_view part : qolt::menu_logo) run(*screen, part);

  const int turn = (h[8] | h[9] << 8) % 1024;
  if (turn != 0 && turn <= 721) {
    const std::string ta = "TA" + std::to_string(turn - 361);
    if (!run(*screen, ta)) fail("a turn of -360..360 degrees was refused");
  }
  qolt::DrawState& st = screen->draw_state();
  st.pen_x = static_cast<std::int16_t>(h[0] | h[1] << 8);
  st.pen_y = static_cast<std::int16_t>(h[2] | h[3] << 8);
  st.frac_x = h[4];
  st.frac_y = h[5];
  st.colour = h[6];
  st.scale = h[7];

  const Surroundings before(*screen);
  const std::uint8_t frac_x = st.frac_x, frac_y = st.frac_y;
  const qolt::Nanos t0 = time.now();
  const auto pixels_before = std::make_unique<std::uint8_t[]>(Screen::width * Screen::height);
  std::memcpy(pixels_before.get(), screen->pixel_data(), Screen::width * Screen::height);

  run(*screen, script);

  const std::int64_t changed = changed_pixels(pixels_before.get(), screen->pixel_data());
  if (time.now() - t0 < changed * time.costs().pixel) fail("pixels changed that machine time did not pay for");
  if (!(Surroundings(*screen) == before)) fail("drawing changed the palette, text cells, cursor or mode");
  if (time.now() < t0) fail("machine time ran backwards");
  if (st.scale < 0 || st.scale > 255) fail("scale outside 0..255");
  if (!st.turned) {
    if (st.frac_x != frac_x && st.frac_x != 128) fail("x fraction changed without a turn");
    if (st.frac_y != frac_y && st.frac_y != 128) fail("y fraction changed without a turn");
  }
  return 0;
}
