#pragma once
// The joystick the real-time host presents to the emulated PC: the game-port readings of its
// two axes and its two buttons, combined from gamepads and the keyboard stick. Plain logic: the
// host feeds in what the window or the page reports.
#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "session/input_event.hpp"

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
  bool left_shoulder = false;   // L1 / LB: held, the game runs backwards (the host's, not the PC's)
  bool start = false;           // Start / Options: Space
  bool back = false;            // Back / Select / Share: Q, or held with another button a shortcut
  bool guide = false;           // the guide (home) button: pause
  bool operator==(const PadControls&) const = default;
};

// The D-pad's left and right win over the stick; its up and down step the menu instead (the
// host gives them to the key buffer), so the stick's Y comes from the analog stick only. South
// and the right shoulder jump, west runs.
PadReading pad_reading(const PadControls& c);

class StickState {
 public:
  enum class Arrow { left, right };

  // The keyboard stick: its left and right, which walk (up and down step the menu instead).
  void set_arrow(Arrow arrow, bool down);
  // One of the keys that hold button 0 (A, run) or 1 (B, jump): `slot` tells them apart.
  void set_key_button(int button, std::size_t slot, bool down);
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

  KeyAxis key_x_;
  std::array<std::uint32_t, 2> key_buttons_{};  // per button, a bit for each key that holds it
  std::vector<std::pair<int, PadReading>> pads_;
};

// A press of a button, however short, lasts long enough for the game to see it: the game
// reads a button's latch, which only a clock tick sets, and its player frame reads and drops
// it twice before the read that starts a jump, so a tap shorter than a few ticks is often
// missed. Every press therefore lasts at least `min_press` of machine time (six ticks); a
// press held longer ends when it is let go.
class PressStretcher {
 public:
  static constexpr long long min_press = 330'000'000;

  // Button `b` as the PC should see it at machine time `now`, held by the player or not.
  bool shown(int b, bool held, long long now);

 private:
  std::array<long long, 2> down_at_{};
  std::array<bool, 2> shown_{};
};

// What a host has told the PC of its stick, so that it hands over only the changes.
class StickReport {
 public:
  // Calls `deliver(event)` for the axes when they changed (or were never told) and for each
  // button that changed.
  template <typename Deliver>
  void update(int x, int y, std::array<bool, 2> buttons, Deliver&& deliver) {
    if (!told_ || x != x_ || y != y_) {
      deliver(InputEvent::stick(x, y));
      x_ = x;
      y_ = y;
    }
    for (std::size_t b = 0; b < 2; ++b) {
      const bool down = buttons[b];
      if (!told_ || down != buttons_[b]) {
        deliver(InputEvent::button_change(static_cast<int>(b), down));
        buttons_[b] = down;
      }
    }
    told_ = true;
  }
  // The PC's port was put back to another moment: everything is told again at the next update.
  void forget() { told_ = false; }

 private:
  bool told_ = false;
  int x_ = -1, y_ = -1;
  std::array<bool, 2> buttons_{};
};

}  // namespace qolt
