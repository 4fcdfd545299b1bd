#include "platform/input.hpp"

namespace qolt {

void KeyBuffer::push(std::string key) {
  if (key.empty() || keys_.size() >= capacity) return;
  keys_.push_back(std::move(key));
}

std::string KeyBuffer::pop() {
  if (keys_.empty()) return {};
  std::string key = std::move(keys_.front());
  keys_.pop_front();
  return key;
}

namespace {
// The game's "button A" is joystick A's first button (latch 0) and "button B" its second
// (latch 2, read as button 4).
int latch_of(int button) { return button == 0 ? 0 : 2; }
int clamp_reading(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }
}  // namespace

void Joystick::set_axes(int x, int y) {
  st_.attached = true;
  st_.axes = {clamp_reading(x), clamp_reading(y)};
}

void Joystick::detach() {
  st_.attached = false;
}

void Joystick::set_button(int button, bool down, Nanos now) {
  sample_to(now);
  st_.down[latch_of(button)] = down;
}

void Joystick::sample_to(Nanos now) {
  if (!st_.sampling) {
    st_.sampled_to = now;
    st_.next_tick = JoystickState::unknown;
    return;
  }
  if (now <= st_.sampled_to) return;
  // A tick fell in (sampled_to, now] when now has reached the first tick after sampled_to
  // (the tick count grows exactly there). Without one, that tick is still the next one.
  if (st_.next_tick == JoystickState::unknown) st_.next_tick = time_.next_tick_after(st_.sampled_to);
  if (now >= st_.next_tick) {
    for (int i = 0; i < 4; ++i) {
      if (st_.down[i] && st_.attached) st_.latches[i] = true;
    }
    st_.next_tick = JoystickState::unknown;
  }
  st_.sampled_to = now;
}

int Joystick::measure(int n, Nanos now) {
  sample_to(now);
  st_.sampling = true;
  if (st_.attached) {
    st_.readings[0] = st_.axes[0];
    st_.readings[1] = st_.axes[1];
  }
  return st_.readings[n];
}

bool Joystick::read_latch(int index, Nanos now) {
  sample_to(now);
  st_.sampling = true;
  bool was = st_.latches[index];
  st_.latches[index] = false;
  return was;
}

bool Joystick::read_live(int index, Nanos now) {
  sample_to(now);
  st_.sampling = true;
  return st_.attached && st_.down[index];
}

}  // namespace qolt
