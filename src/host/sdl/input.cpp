// The window host's input: window events, keys into the key buffer, the keyboard stick and
// gamepads into the game-port joystick.
#include "host/sdl/keymap.hpp"
#include "host/sdl/sdl_host_impl.hpp"
#include "platform/errors.hpp"
#include "platform/pc.hpp"

namespace qolt {

void SdlHost::poll_events(Pc& pc) {
  SDL_Event e;
  while (SDL_PollEvent(&e)) handle_event(e, pc);
}

// Sleeps until an event comes or ms runs out, then also drains whatever else has queued up, so a
// burst of events is handled in one call.
void SdlHost::wait_events(int ms, Pc& pc) {
  SDL_Event e;
  if (SDL_WaitEventTimeout(&e, ms)) {
    handle_event(e, pc);
    poll_events(pc);
  }
}

void SdlHost::handle_event(const SDL_Event& e, Pc& pc) {
  switch (e.type) {
    case SDL_QUIT:
      // close_window throws, so control never runs on into the next case; the same holds for the
      // window's close event below.
      close_window();
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          close_window();
        case SDL_WINDOWEVENT_FOCUS_LOST:
          // Keys let go while the window is away send no release here.
          stick_.release_keys();
          break;
        case SDL_WINDOWEVENT_DISPLAY_CHANGED:
          window_->update_refresh();
          frames_ = FrameClock(window_->refresh_period());
          window_->invalidate();
          break;
        default:
          window_->invalidate();  // resized, uncovered, restored: draw it again
          break;
      }
      break;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
      window_->invalidate(true);
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      handle_key(e.key, pc);
      break;
    case SDL_TEXTINPUT:
      // The flag drops one text event only. With Alt and X, the press has already delivered NUL
      // and 0x2D; if the system also sends "x" as text, the game would otherwise get a second key.
      if (swallow_text_) {
        swallow_text_ = false;
        break;
      }
      // One text event can hold several characters, and each becomes its own key event; those
      // outside the PC's character set yield none.
      for (std::string& key : keys_for_text(e.text.text)) deliver(pc, key_event(std::move(key)));
      break;
    case SDL_CONTROLLERDEVICEADDED:
    case SDL_CONTROLLERDEVICEREMOVED:
    case SDL_CONTROLLERAXISMOTION:
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      handle_gamepad(e);
      break;
    default:
      break;
  }
}

void SdlHost::handle_key(const SDL_KeyboardEvent& e, Pc& pc) {
  // The stick needs releases as well as presses, so it is served before the return for releases.
  // Repeats change nothing in a held state and are left out. The press still goes on to the key
  // buffer: an arrow both moves the stick and gives its key.
  if (options_.joystick && !e.repeat) handle_keyboard_stick(e);
  if (e.type != SDL_KEYDOWN) {
    swallow_text_ = false;  // a key's text comes between its press and its release
    return;
  }
  const SDL_Keycode key = e.keysym.sym;
  const bool enter = key == SDLK_RETURN || key == SDLK_KP_ENTER;
  if (key == SDLK_F11 || (enter && (e.keysym.mod & KMOD_ALT))) {
    // The window's own keys: the game never sees them.
    if (!e.repeat) window_->toggle_fullscreen();
    // Set on repeats too, although only the first press toggles, so that a held Alt+Enter leaks no
    // text.
    swallow_text_ = true;
    return;
  }
  KeyPress press = key_for_keydown(key, e.keysym.mod, options_.joystick);
  // Assigned on each press that gets here, true or false, so a flag left from an earlier press
  // can't swallow this key's character.
  swallow_text_ = press.swallow_text;
  if (!press.key.empty()) deliver(pc, key_event(std::move(press.key)));
}

void SdlHost::handle_keyboard_stick(const SDL_KeyboardEvent& e) {
  const bool down = e.type == SDL_KEYDOWN;
  // Arrows, Ctrl and Alt go by scancode, the key's position, and return at once, so only the
  // remaining keys are compared by letter.
  switch (e.keysym.scancode) {
    case SDL_SCANCODE_LEFT: stick_.set_arrow(StickState::Arrow::left, down); return;
    case SDL_SCANCODE_RIGHT: stick_.set_arrow(StickState::Arrow::right, down); return;
    case SDL_SCANCODE_UP: stick_.set_arrow(StickState::Arrow::up, down); return;
    case SDL_SCANCODE_DOWN: stick_.set_arrow(StickState::Arrow::down, down); return;
    case SDL_SCANCODE_LCTRL: stick_.set_key_button(StickState::KeyButton::left_ctrl, down); return;
    case SDL_SCANCODE_LALT: stick_.set_key_button(StickState::KeyButton::left_alt, down); return;
    default: break;
  }
  // Z and X by the letter on the key, so that they are where the help says on any layout.
  if (e.keysym.sym == SDLK_z) stick_.set_key_button(StickState::KeyButton::z, down);
  if (e.keysym.sym == SDLK_x) stick_.set_key_button(StickState::KeyButton::x, down);
}

void SdlHost::handle_gamepad(const SDL_Event& e) {
  if (e.type == SDL_CONTROLLERDEVICEADDED) {
    SDL_GameController* c = SDL_GameControllerOpen(e.cdevice.which);
    if (!c) return;
    // An added event carries a device index, while later events carry the instance ID. pads_ and
    // stick_ are keyed by the instance ID, so it is looked up here.
    const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
    if (pads_.count(id)) {
      SDL_GameControllerClose(c);  // already open: the open above only added a reference
      return;
    }
    pads_[id].controller = c;
    stick_.set_pad(id, PadReading{});
    return;
  }
  if (e.type == SDL_CONTROLLERDEVICEREMOVED) {
    // An unplugged pad lets go of everything; the game goes on with the stick centred.
    auto it = pads_.find(e.cdevice.which);
    if (it == pads_.end()) return;
    SDL_GameControllerClose(it->second.controller);
    pads_.erase(it);
    // The ID comes from the event because erase has made the iterator invalid.
    stick_.remove_pad(e.cdevice.which);
    return;
  }
  // The event is a union, so the ID must be read from the member that matches its type.
  const SDL_JoystickID id = e.type == SDL_CONTROLLERAXISMOTION ? e.caxis.which : e.cbutton.which;
  auto it = pads_.find(id);
  if (it == pads_.end()) return;
  // An event tells of one axis or button only, so the controls are kept between events and the
  // whole reading is rebuilt from them. With A held, a move of the left stick still reports south
  // as down.
  PadControls& c = it->second.controls;
  if (e.type == SDL_CONTROLLERAXISMOTION) {
    if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) c.left_x = e.caxis.value;
    if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) c.left_y = e.caxis.value;
  } else {
    const bool down = e.type == SDL_CONTROLLERBUTTONDOWN;
    switch (e.cbutton.button) {
      case SDL_CONTROLLER_BUTTON_A: c.south = down; break;
      case SDL_CONTROLLER_BUTTON_X: c.west = down; break;
      case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: c.right_shoulder = down; break;
      case SDL_CONTROLLER_BUTTON_DPAD_LEFT: c.dpad_left = down; break;
      case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: c.dpad_right = down; break;
      case SDL_CONTROLLER_BUTTON_DPAD_UP: c.dpad_up = down; break;
      case SDL_CONTROLLER_BUTTON_DPAD_DOWN: c.dpad_down = down; break;
      default: break;
    }
  }
  stick_.set_pad(id, pad_reading(c));
}

void SdlHost::update_joystick(Pc& pc, Nanos now) {
  if (!options_.joystick) return;
  // Must be set before the update, since deliver stamps the stick's events with input_time_.
  input_time_ = now;
  stick_report_.update(stick_, [&](ScriptEvent ev) { deliver(pc, std::move(ev)); });
}

// The one way for keys and stick events into the PC. The recorder and the PC get the same event
// with the same time, whatever time ev came with, so that a recording matches what the machine was
// given.
void SdlHost::deliver(Pc& pc, ScriptEvent ev) {
  ev.at = input_time_;
  if (options_.recorder) options_.recorder->record(ev);
  deliver_input(pc, ev, input_time_);
}

// Never returns. The end event goes to the recorder alone, not to the PC, and has to be recorded
// before the throw leaves the function.
void SdlHost::close_window() {
  if (options_.recorder) {
    ScriptEvent ev;
    ev.kind = ScriptEvent::Kind::end;
    ev.at = input_time_;
    options_.recorder->record(ev);
  }
  throw ProgramEnd{0};
}

}  // namespace qolt
