#pragma once
// The joystick the real-time host presents to the emulated PC: the game-port readings of its
// two axes and its two buttons, combined from gamepads and the keyboard stick. Plain logic: the
// host feeds in what the window or the page reports.
#include <array>
#include <cstddef>
#include <utility>
#include <vector>

#include "host/input_event.hpp"

namespace qolt {

// Readings 0..255 as the game port gives them. A centred stick reads between 50 and 99 and a
// stick pushed fully reads outside that band; the game moves when a reading leaves its rest
// reading by more than 10.
constexpr int stick_centre = 75;
constexpr int stick_pad_low = 0;      // a gamepad pushed fully left or up
constexpr int stick_pad_high = 255;   // ... right or down
constexpr int stick_key_low = 10;     // an arrow key left or up
constexpr int stick_key_high = 140;   // ... right or down

// A gamepad stick axis (-32768..32767) as a reading. Small deflections, where sticks rest
// when let go, read as the centre; beyond them the reading leaves the game's rest band at once
// and reaches 0 or 255 at full deflection.
int reading_for_pad_axis(int value);

// One gamepad as the game sees it.
struct PadReading {
  int x = stick_centre;
  int y = stick_centre;
  bool run = false;   // button A of the game port
  bool jump = false;  // button B of the game port
};

struct PadControls {
  int left_x = 0, left_y = 0;  // the left stick, -32768..32767
  bool dpad_left = false, dpad_right = false, dpad_up = false, dpad_down = false;
  bool south = false;           // A / Cross
  bool west = false;            // X / Square
  bool right_shoulder = false;  // R1 / RB
};

// The D-pad wins over the stick; south and the right shoulder jump, west runs.
PadReading pad_reading(const PadControls& c);

class StickState {
 public:
  enum class Arrow { left, right, up, down };
  // The keys that are the keyboard stick's buttons.
  enum class KeyButton { left_ctrl, z, left_alt, x };

  void set_arrow(Arrow arrow, bool down);
  void set_key_button(KeyButton key, bool down);
  // The keyboard was taken away (the window lost focus): every key reads as let go.
  void release_keys();

  void set_pad(int id, const PadReading& reading);
  void remove_pad(int id);

  int x() const;
  int y() const;
  // Button 0 (A, run) or 1 (B, jump).
  bool button(int b) const;

 private:
  // One axis of the keyboard stick: the arrow pressed last wins while both are held.
  struct KeyAxis {
    bool low = false, high = false;
    int last = 0;  // -1 low, +1 high, 0 none
    void set(bool is_high, bool down);
    int reading() const;
  };

  KeyAxis key_x_, key_y_;
  std::array<bool, 4> key_buttons_{};
  std::vector<std::pair<int, PadReading>> pads_;
};

// What a host has told the PC of its stick, so that it hands over only the changes.
class StickReport {
 public:
  // Calls `deliver(event)` for the axes when they changed (or were never told) and for each
  // button that changed.
  template <typename Deliver>
  void update(const StickState& stick, Deliver&& deliver) {
    const int x = stick.x();
    const int y = stick.y();
    if (!told_ || x != x_ || y != y_) {
      deliver(InputEvent::stick(x, y));
      x_ = x;
      y_ = y;
    }
    for (std::size_t b = 0; b < 2; ++b) {
      const bool down = stick.button(static_cast<int>(b));
      if (!told_ || down != buttons_[b]) {
        deliver(InputEvent::button_change(static_cast<int>(b), down));
        buttons_[b] = down;
      }
    }
    told_ = true;
  }

 private:
  bool told_ = false;
  int x_ = -1, y_ = -1;
  std::array<bool, 2> buttons_{};
};

}  // namespace qolt
