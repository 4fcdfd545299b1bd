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
  attached_ = true;
  axes_ = {clamp_reading(x), clamp_reading(y)};
}

void Joystick::detach() {
  attached_ = false;
}

void Joystick::set_button(int button, bool down, Nanos now) {
  sample_to(now);
  down_[latch_of(button)] = down;
}

void Joystick::sample_to(Nanos now) {
  if (!sampling_) {
    sampled_to_ = now;
    next_tick_ = unknown;
    return;
  }
  if (now <= sampled_to_) return;
  // A tick fell in (sampled_to_, now] when now has reached the first tick after sampled_to_
  // (the tick count grows exactly there). Without one, that tick is still the next one.
  if (next_tick_ == unknown) next_tick_ = time_.next_tick_after(sampled_to_);
  if (now >= next_tick_) {
    for (int i = 0; i < 4; ++i) {
      if (down_[i] && attached_) latches_[i] = true;
    }
    next_tick_ = unknown;
  }
  sampled_to_ = now;
}

int Joystick::measure(int n, Nanos now) {
  sample_to(now);
  sampling_ = true;
  if (attached_) {
    readings_[0] = axes_[0];
    readings_[1] = axes_[1];
  }
  return readings_[n];
}

bool Joystick::read_latch(int index, Nanos now) {
  sample_to(now);
  sampling_ = true;
  bool was = latches_[index];
  latches_[index] = false;
  return was;
}

bool Joystick::read_live(int index, Nanos now) {
  sample_to(now);
  sampling_ = true;
  return attached_ && down_[index];
}

}  // namespace qolt
