// The browser host's input: keys into the key buffer, the keyboard stick and gamepads into the
// game-port joystick.
#include <cctype>

#include "host/web/web_host.hpp"
#include "platform/pc.hpp"

namespace qolt {

void WebHost::take_input(Pc& pc, Nanos real) {
  page::KeyEvent e;
  while (page::next_key_event(e)) {
    if (e.focus_lost) {
      // Keys let go while the page is away send no release here.
      stick_.release_keys();
      continue;
    }
    handle_key(e, pc);
  }
  if (options_.joystick && real - last_pad_read_ >= pad_interval) {
    last_pad_read_ = real;
    read_pads();
  }
}

void WebHost::handle_key(const page::KeyEvent& e, Pc& pc) {
  if (options_.joystick && !e.repeat) handle_keyboard_stick(e);
  if (!e.down) return;
  std::string key = key_for_dom_key(e.key, options_.joystick);
  if (!key.empty()) deliver(pc, key_event(std::move(key)));
}

void WebHost::handle_keyboard_stick(const page::KeyEvent& e) {
  const bool down = e.down;
  const std::string& code = e.key.code;
  if (code == "ArrowLeft") return stick_.set_arrow(StickState::Arrow::left, down);
  if (code == "ArrowRight") return stick_.set_arrow(StickState::Arrow::right, down);
  if (code == "ArrowUp") return stick_.set_arrow(StickState::Arrow::up, down);
  if (code == "ArrowDown") return stick_.set_arrow(StickState::Arrow::down, down);
  if (code == "ControlLeft") return stick_.set_key_button(StickState::KeyButton::left_ctrl, down);
  if (code == "AltLeft") return stick_.set_key_button(StickState::KeyButton::left_alt, down);
  // Z and X by the letter on the key, so that they are where the help says on any layout.
  const std::string& k = e.key.key;
  if (k.size() == 1) {
    const int c = std::tolower(static_cast<unsigned char>(k[0]));
    if (c == 'z') stick_.set_key_button(StickState::KeyButton::z, down);
    if (c == 'x') stick_.set_key_button(StickState::KeyButton::x, down);
  }
}

void WebHost::read_pads() {
  page::PadState pads[page::max_pads];
  const int n = page::read_gamepads(pads);
  // A pad that is gone lets go of everything; the game goes on with the stick centred.
  for (int i = 0; i < pad_count_; ++i) {
    bool still = false;
    for (int j = 0; j < n; ++j) still = still || pads[j].id == pad_ids_[static_cast<std::size_t>(i)];
    if (!still) stick_.remove_pad(pad_ids_[static_cast<std::size_t>(i)]);
  }
  pad_count_ = 0;
  for (int j = 0; j < n && pad_count_ < static_cast<int>(pad_ids_.size()); ++j) {
    const page::PadState& p = pads[j];
    PadControls c;
    c.left_x = p.left_x;
    c.left_y = p.left_y;
    c.south = p.south;
    c.west = p.west;
    c.right_shoulder = p.right_shoulder;
    c.dpad_up = p.dpad_up;
    c.dpad_down = p.dpad_down;
    c.dpad_left = p.dpad_left;
    c.dpad_right = p.dpad_right;
    stick_.set_pad(p.id, pad_reading(c));
    pad_ids_[static_cast<std::size_t>(pad_count_++)] = p.id;
  }
}

void WebHost::update_joystick(Pc& pc, Nanos now) {
  if (!options_.joystick) return;
  input_time_ = now;
  stick_report_.update(stick_, [&](ScriptEvent ev) { deliver(pc, std::move(ev)); });
}

void WebHost::deliver(Pc& pc, ScriptEvent ev) {
  ev.at = input_time_;
  if (recorder_) recorder_->record(ev);
  deliver_input(pc, ev, input_time_);
}

}  // namespace qolt
