#include "platform/pc.hpp"

#include "platform/errors.hpp"

namespace qolt {

Pc::Pc(Host& host, PcConfig config)
    : host_(host), config_(config), time_(config.start_time_of_day, config.speed), screen_(time_), joystick_(time_) {
  time_.set_sync_handler(this, 0);
}

Pc::~Pc() { time_.set_sync_handler(nullptr, 0); }

Nanos Pc::on_sync(Nanos now) { return host_.sync(*this, now); }

PcState Pc::save_state() const {
  PcState st;
  st.config = config_;
  st.now = time_.now();
  st.screen = screen_.contents();
  st.sprites = sprites_;
  st.music = music_.whole_state();
  st.keys = keys_.keys();
  st.joystick = joystick_.state();
  return st;
}

void Pc::restore_state(const PcState& st) {
  config_ = st.config;
  time_.restore(st.config.start_time_of_day, st.config.speed, st.now);
  screen_.restore(st.screen);
  sprites_ = st.sprites;
  music_.restore(st.music);
  keys_.restore(st.keys);
  joystick_.restore(st.joystick);
}

void Pc::build_sprites() { build_catalogue(screen_, sprites_); }

void Pc::play(std::string_view tune) { music_.play(tune, time_, host_); }

std::string Pc::read_key() {
  time_.charge(time_.costs().key_read);
  return keys_.pop();
}

int Pc::stick(int n) {
  if (n < 0 || n > 3) throw IllegalFunctionCall{};
  // The port is polled until every axis has timed out; joystick B never does, so every
  // measurement runs the full count of polls.
  time_.charge(time_.costs().stick_measure);
  return joystick_.measure(n, time_.now());
}

int Pc::button(int n) {
  if (n < 0 || n > 7) throw IllegalFunctionCall{};
  time_.charge(time_.costs().button_read);
  const bool pressed = (n % 2 == 0) ? joystick_.read_latch(n / 2, time_.now()) : joystick_.read_live(n / 2, time_.now());
  return pressed ? -1 : 0;
}

float Pc::clock() {
  time_.charge(time_.costs().clock_read);
  return time_.clock_reading(time_.now());
}

float Pc::wait_past(float mark, float threshold) {
  // The reading only changes at a clock tick, so instead of reading it again and again the wait
  // runs machine time straight on to the next tick and reads once there.
  for (;;) {
    const float reading = clock();
    if (reading - mark > threshold || reading < mark) return reading;
    time_.advance_to(time_.next_tick_after(time_.now()));
  }
}

}  // namespace qolt
