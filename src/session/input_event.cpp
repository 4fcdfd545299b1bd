/*
 * Builds input events and applies them to the emulated PC. The builders leave `at` at 0, and
 * Session::deliver stamps it before the event is logged. deliver_input goes by `now` instead of
 * `ev.at`, and passes it on for buttons alone.
 */
#include "session/input_event.hpp"

#include "platform/pc.hpp"

namespace qolt {

InputEvent InputEvent::key_press(std::string key) {
  InputEvent ev;
  ev.kind = Kind::key;
  ev.key = std::move(key);
  return ev;
}

InputEvent InputEvent::stick(int x, int y) {
  InputEvent ev;
  ev.kind = Kind::joystick;
  ev.x = x;
  ev.y = y;
  return ev;
}

InputEvent InputEvent::button_change(int button, bool down) {
  InputEvent ev;
  ev.kind = Kind::button;
  ev.button = button;
  ev.down = down;
  return ev;
}

// A default-constructed event already has kind `end`.
InputEvent InputEvent::session_end() { return InputEvent{}; }

void deliver_input(Pc& pc, const InputEvent& ev, Nanos now) {
  switch (ev.kind) {
    case InputEvent::Kind::key:
      pc.keyboard().push(ev.key);
      break;
    case InputEvent::Kind::joystick:
      pc.joystick().set_axes(ev.x, ev.y);
      break;
    case InputEvent::Kind::button:
      pc.joystick().set_button(ev.button, ev.down, now);
      break;
    case InputEvent::Kind::end:
      break;
  }
}

}  // namespace qolt
