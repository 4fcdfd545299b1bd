#pragma once
// The pen of the drawing-command language. It lives in the Screen and carries over from one
// draw script to the next; only set_mode and clear_screen reset it.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/drawn_area.hpp"

namespace qolt {

struct DrawState {
  std::int16_t pen_x = 160;  // the pixel the pen stands on (may be off the screen)
  std::int16_t pen_y = 100;
  std::uint8_t frac_x = 128;  // position within the pixel, in 1/256
  std::uint8_t frac_y = 128;
  std::uint8_t colour = 15;  // drawing colour for lines
  bool blind = false;        // B: the next move does not draw
  bool stay = false;         // N: the next move does not move the pen
  bool turned = false;       // a turn (TA, A) is in force
  float turn_c = 1.0f;       // the turn's coefficients: cos, -sin*aspect, sin/aspect
  float turn_m = 0.0f;
  float turn_s = 0.0f;
  int scale = 0;  // S: quarter-units multiplier for relative moves; 0 for none
  bool operator==(const DrawState&) const = default;

  // The state after a clear: pen in the middle of the screen, no turn, no scale.
  void reset(std::uint8_t text_colour) {
    *this = DrawState{};
    colour = text_colour;
  }
};

// One command of a draw script as read, with its numbers.
struct DrawCommand {
  enum class Kind : std::uint8_t {
    move_by,    // a relative move of (a, b): the move letters with their count, or M with a sign
    move_to,    // M to the point (a, b)
    blind,      // B
    stay,       // N
    colour,     // C a
    paint,      // P a,b
    turn,       // A or TA: a turn of a degrees
    scale,      // S a
    refused,    // the command breaks the language's rules: the script is refused here
  };
  Kind kind;
  std::int16_t a = 0;
  std::int16_t b = 0;
};

// The parts of the pen a script can depend on or change.
enum DrawStatePart : std::uint8_t {
  part_pen = 1,     // pen_x, pen_y, frac_x, frac_y
  part_colour = 2,
  part_scale = 4,
  part_turn = 8,    // turned and the turn's coefficients
};

// What a script that paints no fills did the last time it ran to its end: the pixels it wrote,
// in order, as runs of one colour, and the pen it left. Run again from a pen that agrees in the
// parts the script reads before it sets them, it writes the same pixels and leaves the same pen.
struct DrawReplay {
  struct Run {
    std::uint32_t at;      // the first pixel, as y * width + x
    std::uint32_t length;
    std::uint8_t colour;
  };
  static constexpr std::size_t most_runs = 2048;  // a longer record is not kept

  bool known = false;
  DrawState start;
  DrawState end;
  std::vector<Run> runs;
  std::int64_t written = 0;  // pixels written, each time one was
  std::vector<RowSpan> spans;  // the columns they are on, row by row
};

// A script as read: its commands, what it reads of the pen before it sets it and what it
// changes, and, when it paints no fills and breaks no rule, the record of its last run.
struct ReadScript {
  std::string text;
  std::vector<DrawCommand> commands;
  bool replayable = false;
  std::uint8_t reads = 0;   // DrawStatePart bits
  std::uint8_t writes = 0;  // DrawStatePart bits
  DrawReplay replay;
};

// The scripts a screen drew lately, as read. The game draws the same few scripts over and over,
// and for a short script reading is most of the work.
class ReadScripts {
 public:
  // The script `text`, if it was read lately.
  ReadScript* find(std::string_view text) {
    for (ReadScript& e : entries_)
      if (e.text.size() == text.size() && !e.commands.empty() && e.text == text) return &e;
    return nullptr;
  }
  // Whether a script is short enough to be kept.
  static bool keeps(const ReadScript& script) { return script.text.size() <= longest; }
  // Keeps a script in place of the one kept longest.
  ReadScript* keep(ReadScript&& script) {
    ReadScript& e = entries_[next_];
    next_ = (next_ + 1) % entries_.size();
    e = std::move(script);
    return &e;
  }
  // How many scripts were drawn from a replay (for tests and profiles).
  std::uint64_t replays = 0;

 private:
  static constexpr std::size_t longest = 1024;
  std::array<ReadScript, 8> entries_;
  std::size_t next_ = 0;
};

}  // namespace qolt
