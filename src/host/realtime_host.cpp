#include "host/realtime_host.hpp"

#include "platform/errors.hpp"
#include "platform/pc.hpp"

namespace qolt {

RealtimeHost::RealtimeHost(HostServices& services, const RealtimeOptions& options)
    : services_(services),
      options_(options),
      picture_(services.pixel_order()),
      frames_(services.frame_period(), frame_slack) {}

// --- Pacing -------------------------------------------------------------------------------------

Nanos RealtimeHost::sync(Pc& pc, Nanos now) {
  input_time_ = now;
  const Nanos real = services_.now();
  if (!pumped_ || real - last_pump_ >= pump_interval) take_events(pc);
  update_joystick(pc);
  const bool ahead = pacer_.step(now, real) > 0;
  if (!early_sound_.empty()) {
    for (const SoundEntry& e : early_sound_) schedule(e);
    early_sound_.clear();
  }
  present_if_due(pc, real);
  if (ahead) {
    hold_back(pc, now);
  } else if (services_.turn_interval() > 0 && real - last_turn_ > services_.turn_interval()) {
    // Behind real time, or only just ahead, for a while: the system still needs its turn.
    wait(0);
    take_events(pc);
    update_joystick(pc);
  }
  return now + sync_interval;
}

void RealtimeHost::hold_back(Pc& pc, Nanos now) {
  for (;;) {
    const Nanos real = services_.now();
    present_if_due(pc, real);
    const Nanos lead = pacer_.lead(now, real);
    if (lead <= 0) return;
    // Wake for the next picture too: a long wait (a tune, a timed pause) keeps the picture
    // showing what is drawn meanwhile.
    const Nanos until_frame = frames_.until_due(real);
    const Nanos sleep = until_frame > 0 && until_frame < lead ? until_frame : lead;
    wait(sleep);
    take_events(pc);
    update_joystick(pc);
  }
}

void RealtimeHost::wait(Nanos duration) {
  services_.wait(duration);
  last_turn_ = services_.now();
}

void RealtimeHost::present_if_due(Pc& pc, Nanos real) {
  if (!frames_.due(real)) return;
  const RowBand changed = picture_.update(pc.screen());
  // A turn with nothing new to show is not used up: the next change shows at once.
  if (changed.empty() && !redraw_) return;
  const bool shown = services_.present(picture_, changed, redraw_);
  frames_.shown(real);
  redraw_ = !shown;
}

// --- Sound --------------------------------------------------------------------------------------

void RealtimeHost::sound(const SoundEntry& entry) {
  if (options_.mute || entry.duration <= 0) return;
  if (!pacer_.started()) {
    early_sound_.push_back(entry);
    return;
  }
  schedule(entry);
}

void RealtimeHost::schedule(const SoundEntry& entry) {
  // Machine time m is due at real time m - offset.
  SoundEntry real = entry;
  real.start = entry.start - pacer_.offset();
  services_.sound(real);
}

// --- Input --------------------------------------------------------------------------------------

void RealtimeHost::take_events(Pc& pc) {
  last_pump_ = services_.now();
  pumped_ = true;
  HostEvent e;
  while (services_.next_event(e)) handle(e, pc);
}

void RealtimeHost::handle(const HostEvent& e, Pc& pc) {
  switch (e.kind) {
    case HostEvent::Kind::key:
      if (options_.joystick && !e.stroke.repeat) handle_keyboard_stick(e.stroke);
      handle_key(e.stroke, pc);
      break;
    case HostEvent::Kind::text:
      if (swallow_text_) {
        swallow_text_ = false;
        break;
      }
      for (std::string& key : keys_for_text(e.text)) deliver(pc, InputEvent::key_press(std::move(key)));
      break;
    case HostEvent::Kind::focus_lost:
      stick_.release_keys();
      break;
    case HostEvent::Kind::pad:
      stick_.set_pad(e.pad_id, pad_reading(e.pad));
      break;
    case HostEvent::Kind::pad_gone:
      // An unplugged pad lets go of everything; the game goes on with the stick centred.
      stick_.remove_pad(e.pad_id);
      break;
    case HostEvent::Kind::click:
      break;
    case HostEvent::Kind::display:
      frames_ = FrameClock(services_.frame_period(), frame_slack);
      redraw_ = true;
      break;
    case HostEvent::Kind::redraw:
      redraw_ = true;
      break;
    case HostEvent::Kind::closed:
      close_window();
  }
}

void RealtimeHost::handle_key(const KeyStroke& k, Pc& pc) {
  if (!k.down) {
    swallow_text_ = false;  // a key's text comes between its press and its release
    return;
  }
  if (k.name == KeyName::f11 || (k.name == KeyName::enter && k.mods.alt())) {
    // The window's own keys: the game never sees them.
    if (!k.repeat) services_.toggle_fullscreen();
    swallow_text_ = true;
    return;
  }
  KeyPress press = key_for_stroke(k, options_.joystick);
  swallow_text_ = press.swallow_text;
  if (!press.key.empty()) deliver(pc, InputEvent::key_press(std::move(press.key)));
}

void RealtimeHost::handle_keyboard_stick(const KeyStroke& k) {
  const bool down = k.down;
  if (!k.on_keypad) {
    switch (k.name) {
      case KeyName::left: return stick_.set_arrow(StickState::Arrow::left, down);
      case KeyName::right: return stick_.set_arrow(StickState::Arrow::right, down);
      case KeyName::up: return stick_.set_arrow(StickState::Arrow::up, down);
      case KeyName::down: return stick_.set_arrow(StickState::Arrow::down, down);
      default: break;
    }
  }
  if (k.name == KeyName::left_ctrl) return stick_.set_key_button(StickState::KeyButton::left_ctrl, down);
  if (k.name == KeyName::left_alt) return stick_.set_key_button(StickState::KeyButton::left_alt, down);
  // Z and X by the letter on the key, so that they are where the help says on any layout.
  if (k.name != KeyName::character) return;
  const char32_t c = k.character >= 'A' && k.character <= 'Z' ? k.character - 'A' + 'a' : k.character;
  if (c == 'z') stick_.set_key_button(StickState::KeyButton::z, down);
  if (c == 'x') stick_.set_key_button(StickState::KeyButton::x, down);
}

void RealtimeHost::update_joystick(Pc& pc) {
  if (!options_.joystick) return;
  stick_report_.update(stick_, [&](InputEvent ev) { deliver(pc, std::move(ev)); });
}

void RealtimeHost::deliver(Pc& pc, InputEvent ev) {
  ev.at = input_time_;
  if (options_.recorder) options_.recorder->record(ev);
  deliver_input(pc, ev, input_time_);
}

void RealtimeHost::close_window() {
  if (options_.recorder) {
    InputEvent ev = InputEvent::session_end();
    ev.at = input_time_;
    options_.recorder->record(ev);
  }
  throw ProgramEnd{0};
}

// --- The error stop -----------------------------------------------------------------------------

void RealtimeHost::error_stop(Pc& pc, const std::string& message) {
  // The message stays on the emulated screen, where the PC printed it: on a line of its own
  // at the text cursor, in bright white so that it shows whatever colour the game had set.
  Screen& screen = pc.screen();
  try {
    if (screen.mode() != ScreenMode::graphics2) {
      screen.set_text_colour(15);
      if (screen.cursor_column() != 1) screen.print_text("", true);
      screen.print_text(message, false);
    }
  } catch (const IllegalFunctionCall&) {
  }
  const auto show = [&] { services_.present(picture_, picture_.update(screen), true); };
  show();
  services_.show_status("The game stopped: " + message + ". Press a key or click to go on.");
  // Only a key, a button or a click made from now on ends the wait.
  HostEvent e;
  bool closed = false;
  while (services_.next_event(e)) closed = closed || e.kind == HostEvent::Kind::closed;
  const Nanos deadline = services_.now() + error_wait;
  while (!closed) {
    const Nanos left = deadline - services_.now();
    if (left <= 0) break;
    services_.wait(left < 500'000'000 ? left : 500'000'000);
    bool done = false;
    while (!done && services_.next_event(e)) {
      switch (e.kind) {
        case HostEvent::Kind::closed:
        case HostEvent::Kind::click:
          done = true;
          break;
        case HostEvent::Kind::pad:
          done = e.pad_pressed;
          break;
        case HostEvent::Kind::key:
          if (!e.stroke.down || e.stroke.repeat) break;
          if (e.stroke.name == KeyName::f11 || (e.stroke.name == KeyName::enter && e.stroke.mods.alt())) {
            services_.toggle_fullscreen();
            show();
            break;
          }
          done = true;
          break;
        case HostEvent::Kind::redraw:
        case HostEvent::Kind::display:
          show();
          break;
        default:
          break;
      }
    }
    if (done) break;
  }
  services_.show_status("");
}

}  // namespace qolt
