#pragma once
// The RetroPad as the emulated PC sees it, a frame at a time: the D-pad's left and right and the
// left analog stick are the joystick, B jumps and Y runs (the port's buttons B and A), the D-pad's
// up and down step the menu as the keys 8 and 2 (repeating while held, as a pad does in the
// window), Start is Space and Select is Q. Everything it remembers from one frame to the next is
// part of the core's save states, so that a frontend that goes back and plays frames again with
// the same pad gets the same input.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/stick.hpp"
#include "session/input_event.hpp"

namespace qolt {

// The RetroPad as one frame reads it.
struct RetroPad {
  PadControls controls;  // the stick, the D-pad, B (south), Y (west)
  bool start = false;
  bool select = false;
};

class PadInput {
 public:
  // As a pad's up and down repeat in the window: after half a second, then every 33 ms.
  static constexpr Nanos step_repeat_delay = 500'000'000;
  static constexpr Nanos step_repeat_interval = 33'000'000;
  // The bytes of what it remembers (encode()).
  static constexpr std::size_t encoded_size = 2 + 4 * 8 + 2 * 4;

  // The input events of this frame's pad at machine time `now`, in the order they go to the PC.
  void frame(const RetroPad& pad, Nanos now, std::vector<InputEvent>& out);

  // What it remembers, as bytes of a fixed size, and back; decode() is false (and changes
  // nothing) for bytes it did not write.
  std::string encode() const;
  bool decode(std::string_view bytes);
  // A state without the pad's memory (the window's, the headless runner's): nothing is held, and
  // the stick and buttons are told the PC again at the next frame.
  void forget() { *this = PadInput{}; }

 private:
  enum Held : std::size_t { start, select, step_up, step_down, held_count };

  void restore_helpers();

  PressStretcher presses_;
  StickReport report_;
  // The PressStretcher's and the StickReport's state as they were last left, so that both can be
  // made again after a load.
  std::array<bool, 2> shown_{};
  std::array<Nanos, 2> down_at_{};
  bool told_ = false;
  int x_ = 0, y_ = 0;
  std::array<bool, 2> buttons_{};
  std::array<bool, held_count> held_{};  // as the last frame read them
  std::array<Nanos, 2> step_next_{-1, -1};  // when the held step repeats
};

}  // namespace qolt
