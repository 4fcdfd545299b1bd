#pragma once
// Keyboard buffer and game-port joystick of the emulated PC.
#include <array>
#include <cstdint>
#include <deque>
#include <string>

#include "platform/machine_time.hpp"

namespace qolt {

// The BIOS key buffer: keys pressed and not yet read, oldest first. It holds 15 keys and drops
// further keys while full, as the PC does (with a beep the emulation leaves out).
class KeyBuffer {
 public:
  static constexpr std::size_t capacity = 15;
  // A key string: one character, or NUL and the scan code for a key without a character.
  void push(std::string key);
  // The oldest key, or "" when none is waiting.
  std::string pop();
  std::size_t size() const { return keys_.size(); }
  void clear() { keys_.clear(); }
  // The keys waiting, oldest first (for save states), and a return to keys taken earlier.
  const std::deque<std::string>& keys() const { return keys_; }
  void restore(std::deque<std::string> keys) { keys_ = std::move(keys); }

 private:
  std::deque<std::string> keys_;
};

// What the game port remembers: the stick's readings and position, the buttons and latches.
struct JoystickState {
  bool attached = false;
  bool sampling = false;  // the latches run from the first stick or button read on
  Nanos sampled_to = 0;
  // The first clock tick after sampled_to, once worked out.
  static constexpr Nanos unknown = INT64_MIN;
  Nanos next_tick = unknown;
  std::array<int, 4> readings{};
  std::array<int, 2> axes{};
  std::array<bool, 4> down{};  // by latch index: 0 A button 1, 2 A button 2
  std::array<bool, 4> latches{};
  bool operator==(const JoystickState&) const = default;
};

// Joystick A on the game port (joystick B is never attached), with the button latches that
// the clock tick sets while a button is down and a read clears.
class Joystick {
 public:
  explicit Joystick(const MachineTime& time) : time_(time) {}

  // Host side: the stick is attached and reads (x, y) from now on; or it is gone.
  void set_axes(int x, int y);
  void detach();
  bool attached() const { return st_.attached; }
  // Host side: button 0 (A) or 1 (B) of joystick A went down or up at machine time `now`.
  void set_button(int button, bool down, Nanos now);
  bool button_down(int button) const { return st_.down[button == 0 ? 0 : 2]; }
  // For save states: the port's whole state, and a return to one taken earlier.
  const JoystickState& state() const { return st_; }
  void restore(const JoystickState& state) { st_ = state; }

  // PC side. A measurement of all four axes; returns axis n (0 A x, 1 A y, 2 B x, 3 B y).
  // An axis that does not time out keeps its previous reading (0 when nothing is attached).
  int measure(int n, Nanos now);
  // Latch of button `index` (0 A1, 1 B1, 2 A2, 3 B2), cleared by the read.
  bool read_latch(int index, Nanos now);
  // The button as it is now.
  bool read_live(int index, Nanos now);

 private:
  // Sets the latch of every button that was down at a clock tick up to `now`.
  void sample_to(Nanos now);

  const MachineTime& time_;
  JoystickState st_;
};

}  // namespace qolt
