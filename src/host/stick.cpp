#include "host/stick.hpp"

#include <algorithm>
#include <cstdlib>

namespace qolt {

namespace {
// Where a let-go stick may rest: about a quarter of the way out.
constexpr int pad_dead_zone = 8000;
// The first readings beyond the dead zone, already outside the game's rest band of +-10.
constexpr int pad_first_low = stick_centre - 15;
constexpr int pad_first_high = stick_centre + 15;
}  // namespace

int reading_for_pad_axis(int value) {
  value = std::clamp(value, -32768, 32767);
  if (std::abs(value) <= pad_dead_zone) return stick_centre;
  if (value < 0) {
    const int span = 32768 - pad_dead_zone;
    return pad_first_low - (pad_first_low - stick_pad_low) * (-value - pad_dead_zone) / span;
  }
  const int span = 32767 - pad_dead_zone;
  return pad_first_high + (stick_pad_high - pad_first_high) * (value - pad_dead_zone) / span;
}

PadReading pad_reading(const PadControls& c) {
  PadReading r;
  r.x = reading_for_pad_axis(c.left_x);
  r.y = reading_for_pad_axis(c.left_y);
  if (c.dpad_left != c.dpad_right) r.x = c.dpad_left ? stick_pad_low : stick_pad_high;
  if (c.dpad_up != c.dpad_down) r.y = c.dpad_up ? stick_pad_low : stick_pad_high;
  r.run = c.west;
  r.jump = c.south || c.right_shoulder;
  return r;
}

void StickState::KeyAxis::set(bool is_high, bool down) {
  (is_high ? high : low) = down;
  if (down) {
    last = is_high ? 1 : -1;
  } else if (last == (is_high ? 1 : -1)) {
    last = (is_high ? low : high) ? -last : 0;
  }
}

int StickState::KeyAxis::reading() const {
  return last < 0 ? stick_key_low : last > 0 ? stick_key_high : stick_centre;
}

void StickState::set_arrow(Arrow arrow, bool down) {
  switch (arrow) {
    case Arrow::left: key_x_.set(false, down); break;
    case Arrow::right: key_x_.set(true, down); break;
    case Arrow::up: key_y_.set(false, down); break;
    case Arrow::down: key_y_.set(true, down); break;
  }
}

void StickState::set_key_button(KeyButton key, bool down) { key_buttons_[static_cast<std::size_t>(key)] = down; }

void StickState::release_keys() {
  key_x_ = {};
  key_y_ = {};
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
  for (const auto& p : pads_) v = furthest(v, p.second.x);
  return v;
}

int StickState::y() const {
  if (key_y_.last != 0) return key_y_.reading();
  int v = stick_centre;
  for (const auto& p : pads_) v = furthest(v, p.second.y);
  return v;
}

bool StickState::button(int b) const {
  const bool keys = b == 0 ? (key_buttons_[0] || key_buttons_[1]) : (key_buttons_[2] || key_buttons_[3]);
  if (keys) return true;
  for (const auto& p : pads_) {
    if (b == 0 ? p.second.run : p.second.jump) return true;
  }
  return false;
}

}  // namespace qolt
