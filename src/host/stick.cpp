/*
 * Turns gamepad controls and held keys into game-port readings and two button states. Pads are
 * converted first and stored by id, keys are stored as what is held, and both are merged only when
 * x, y or a button is asked for. An arrow key overrides the pads on x, y comes from pads alone,
 * and a button is down if either source holds it. The press stretcher keeps separate state and
 * works on the held flag its caller passes.
 */
#include "host/stick.hpp"

#include <algorithm>
#include <cstdlib>

#include "host/key_bindings.hpp"

namespace qolt {

namespace {
// Where a let-go stick may rest: about a quarter of the way out.
constexpr int pad_dead_zone = 8000;
// The first readings beyond the dead zone, already outside the game's rest band of +-10.
constexpr int pad_first_low = stick_centre - 15;
constexpr int pad_first_high = stick_centre + 15;
}  // namespace

int reading_for_pad_axis(int value) {
  // Clamping first also keeps the negation and abs below defined for INT_MIN.
  value = std::clamp(value, -32768, 32767);
  if (std::abs(value) <= pad_dead_zone) return stick_centre;
  if (value < 0) {
    const int span = 32768 - pad_dead_zone;
    // Multiplying before dividing keeps the integer scale exact at the end: -8001 gives 60 and
    // -32768 gives 60 - 60 = 0. The positive span is one shorter, so 32767 still reaches 255.
    return pad_first_low - (pad_first_low - stick_pad_low) * (-value - pad_dead_zone) / span;
  }
  const int span = 32767 - pad_dead_zone;
  return pad_first_high + (stick_pad_high - pad_first_high) * (value - pad_dead_zone) / span;
}

PadReading pad_reading(const PadControls& c) {
  PadReading r;
  r.x = reading_for_pad_axis(c.left_x);
  r.y = reading_for_pad_axis(c.left_y);
  // With both or neither held, the analog stick's reading stands.
  if (c.dpad_left != c.dpad_right) r.x = c.dpad_left ? stick_pad_low : stick_pad_high;
  r.run = c.west;
  r.jump = c.south || c.right_shoulder;
  return r;
}

void StickState::KeyAxis::set(bool is_high, bool down) {
  (is_high ? high : low) = down;
  if (down) {
    last = is_high ? 1 : -1;
  } else if (last == (is_high ? 1 : -1)) {
    // Letting go of the newer arrow hands the axis back to the older one if it is still down:
    // left, then right, then right released goes from 1 to -1. Releasing the older one changes
    // nothing.
    last = (is_high ? low : high) ? -last : 0;
  }
}

int StickState::KeyAxis::reading() const {
  return last < 0 ? stick_key_low : last > 0 ? stick_key_high : stick_centre;
}

void StickState::set_arrow(Arrow arrow, bool down) { key_x_.set(arrow == Arrow::right, down); }

void StickState::set_key_button(int button, std::size_t slot, bool down) {
  static_assert(max_keys_per_action <= 32, "a bit of the button's word for each key");
  if (button < 0 || button > 1 || slot >= max_keys_per_action) return;
  std::uint32_t& keys = key_buttons_[static_cast<std::size_t>(button)];
  const std::uint32_t bit = 1u << slot;
  // One bit per key keeps the button down until its last key is released, and a repeated press
  // does no harm.
  keys = down ? keys | bit : keys & ~bit;
}

void StickState::release_keys() {
  key_x_ = {};
  key_buttons_ = {};
}

void StickState::set_pad(int id, const PadReading& reading) {
  for (auto& [pad_id, r] : pads_) {
    if (pad_id == id) {
      r = reading;
      return;
    }
  }
  pads_.emplace_back(id, reading);
}

void StickState::remove_pad(int id) {
  std::erase_if(pads_, [id](const auto& p) { return p.first == id; });
}

namespace {
// Of several gamepads, the one pushed furthest moves the stick.
int furthest(int a, int b) { return std::abs(b - stick_centre) > std::abs(a - stick_centre) ? b : a; }
}  // namespace

int StickState::x() const {
  if (key_x_.last != 0) return key_x_.reading();
  int v = stick_centre;
  // On a tie the earlier pad stays. Full right lies 180 from the centre and full left only 75, so
  // right wins between two fully pushed pads.
  for (const auto& p : pads_) v = furthest(v, p.second.x);
  return v;
}

int StickState::y() const {
  int v = stick_centre;
  for (const auto& p : pads_) v = furthest(v, p.second.y);
  return v;
}

bool StickState::button(int b) const {
  if (b < 0 || b > 1) return false;
  if (key_buttons_[static_cast<std::size_t>(b)] != 0) return true;
  for (const auto& p : pads_) {
    if (b == 0 ? p.second.run : p.second.jump) return true;
  }
  return false;
}

bool PressStretcher::shown(int b, bool held, long long now) {
  const auto i = static_cast<std::size_t>(b);
  if (held && !shown_[i]) {
    shown_[i] = true;
    down_at_[i] = now;
  } else if (!held && shown_[i] && now - down_at_[i] >= min_press) {
    shown_[i] = false;
  }
  return shown_[i];
}

}  // namespace qolt
