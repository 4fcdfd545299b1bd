#include "host/host_modes.hpp"

namespace qolt {

const char* host_mode_name(HostMode mode) {
  switch (mode) {
    case HostMode::opening: return "opening";
    case HostMode::playing: return "playing";
    case HostMode::paused: return "paused";
    case HostMode::rewinding: return "rewinding";
    case HostMode::error_stop: return "error_stop";
    case HostMode::ended: return "ended";
  }
  return "?";
}

const char* host_action_name(HostAction action) {
  switch (action) {
    case HostAction::none: return "none";
    case HostAction::to_game: return "to_game";
    case HostAction::stick_key: return "stick_key";
    case HostAction::key_up: return "key_up";
    case HostAction::toggle_fullscreen: return "toggle_fullscreen";
    case HostAction::capture: return "capture";
    case HostAction::mute: return "mute";
    case HostAction::volume_down: return "volume_down";
    case HostAction::volume_up: return "volume_up";
    case HostAction::pause: return "pause";
    case HostAction::end_pause: return "end_pause";
    case HostAction::hold_rewind: return "hold_rewind";
    case HostAction::save_state: return "save_state";
    case HostAction::load_state: return "load_state";
    case HostAction::focus_lost: return "focus_lost";
    case HostAction::pad_gone: return "pad_gone";
    case HostAction::display_changed: return "display_changed";
    case HostAction::redraw: return "redraw";
    case HostAction::end_wait: return "end_wait";
    case HostAction::close: return "close";
  }
  return "?";
}

namespace {

bool is_fullscreen_key(const KeyStroke& k, const HostKeys& keys) {
  return any_matches(keys.fullscreen, k) || (k.name == KeyName::enter && k.mods.alt());
}

// A key pressed while the game runs (or runs backwards): the host's own keys, else the game's.
// A repeat of a host key that acts once per press does nothing, and is not the game's either.
HostAction play_key(const KeyStroke& k, const HostKeys& keys) {
  if (!k.down) return HostAction::key_up;
  const auto once = [&k](HostAction a) { return k.repeat ? HostAction::none : a; };
  if (is_fullscreen_key(k, keys)) return once(HostAction::toggle_fullscreen);
  if (any_matches(keys.pause, k)) return once(HostAction::pause);
  if (any_matches(keys.capture, k)) return once(HostAction::capture);
  if (any_matches(keys.mute, k)) return once(HostAction::mute);
  if (any_matches(keys.volume_down, k)) return HostAction::volume_down;
  if (any_matches(keys.volume_up, k)) return HostAction::volume_up;
  if (any_matches(keys.rewind, k)) return HostAction::hold_rewind;
  if (any_matches(keys.save_state, k)) return once(HostAction::save_state);
  if (any_matches(keys.load_state, k)) return once(HostAction::load_state);
  // A key bound to the keyboard stick or its buttons moves the joystick and is not typed as
  // well: jumping with Q must not also quit to the menu.
  if (any_matches(keys.stick_left, k) || any_matches(keys.stick_right, k) || any_matches(keys.button_a, k) ||
      any_matches(keys.button_b, k))
    return HostAction::stick_key;
  return HostAction::to_game;
}

// A key pressed while paused: full screen, a picture, saving and loading keep the pause; the
// modifiers alone and keys the PC has no key for do nothing; any other key ends it.
HostAction paused_key(const KeyStroke& k, const HostKeys& keys) {
  if (!k.down) return HostAction::key_up;
  if (k.repeat) return HostAction::none;
  if (is_fullscreen_key(k, keys)) return HostAction::toggle_fullscreen;
  if (any_matches(keys.capture, k)) return HostAction::capture;
  if (any_matches(keys.save_state, k)) return HostAction::save_state;
  if (any_matches(keys.load_state, k)) return HostAction::load_state;
  if (k.name == KeyName::left_ctrl || k.name == KeyName::left_alt || k.name == KeyName::other) return HostAction::none;
  return HostAction::end_pause;
}

}  // namespace

HostAction pad_shortcut(const PadControls& now, const PadControls& before) {
  const auto pressed = [&](bool PadControls::*button) { return now.*button && !(before.*button); };
  if (pressed(&PadControls::guide)) return HostAction::pause;
  if (!now.back) return HostAction::none;
  if (pressed(&PadControls::start)) return HostAction::pause;
  if (pressed(&PadControls::right_shoulder)) return HostAction::save_state;
  if (pressed(&PadControls::left_shoulder)) return HostAction::load_state;
  return HostAction::none;
}

namespace {
// A button of the pad other than Back went down (Back alone is a shortcut's beginning).
bool pad_button_pressed(const HostEvent& e) {
  PadControls now = e.pad, before = e.pad_before;
  now.back = before.back = false;
  now.left_x = before.left_x = now.left_y = before.left_y = 0;
  const auto pressed = [&](bool PadControls::*button) { return now.*button && !(before.*button); };
  for (bool PadControls::*b : {&PadControls::dpad_left, &PadControls::dpad_right, &PadControls::dpad_up,
                               &PadControls::dpad_down, &PadControls::south, &PadControls::west,
                               &PadControls::right_shoulder, &PadControls::left_shoulder, &PadControls::start,
                               &PadControls::guide}) {
    if (pressed(b)) return true;
  }
  return false;
}
}  // namespace

HostAction event_action(HostMode mode, const HostEvent& e, const HostKeys& keys) {
  using Kind = HostEvent::Kind;
  if (mode == HostMode::ended) return HostAction::none;
  // What every mode does alike.
  switch (e.kind) {
    case Kind::closed: return HostAction::close;
    case Kind::display: return HostAction::display_changed;
    case Kind::redraw: return HostAction::redraw;
    case Kind::pad_gone: return HostAction::pad_gone;
    default: break;
  }
  switch (mode) {
    case HostMode::opening:
    case HostMode::playing:
    case HostMode::rewinding:
      switch (e.kind) {
        case Kind::key: return play_key(e.stroke, keys);
        case Kind::text: return HostAction::to_game;
        case Kind::pad: {
          const HostAction shortcut = pad_shortcut(e.pad, e.pad_before);
          return shortcut != HostAction::none ? shortcut : HostAction::to_game;
        }
        case Kind::focus_lost: return HostAction::focus_lost;
        default: return HostAction::none;  // a click
      }
    case HostMode::paused:
      switch (e.kind) {
        case Kind::key: return paused_key(e.stroke, keys);
        case Kind::click: return HostAction::end_pause;
        // A pad's save and load keep the pause; its other buttons end it and are not handed
        // on; its sticks still move meanwhile.
        case Kind::pad: {
          const HostAction shortcut = pad_shortcut(e.pad, e.pad_before);
          if (shortcut == HostAction::save_state || shortcut == HostAction::load_state) return shortcut;
          return pad_button_pressed(e) ? HostAction::end_pause : HostAction::to_game;
        }
        default: return HostAction::none;  // text, focus lost
      }
    case HostMode::error_stop:
      switch (e.kind) {
        case Kind::key:
          if (!e.stroke.down || e.stroke.repeat) return HostAction::none;
          return is_fullscreen_key(e.stroke, keys) ? HostAction::toggle_fullscreen : HostAction::end_wait;
        case Kind::click: return HostAction::end_wait;
        case Kind::pad: return pad_button_pressed(e) ? HostAction::end_wait : HostAction::none;
        default: return HostAction::none;
      }
    case HostMode::ended: break;
  }
  return HostAction::none;
}

HostMode mode_after(HostMode mode, HostHappening happening, HostAction action) {
  if (mode == HostMode::ended) return mode;
  switch (happening) {
    case HostHappening::game_ended: return HostMode::ended;
    case HostHappening::game_error: return HostMode::error_stop;
    case HostHappening::first_picture: return mode == HostMode::opening ? HostMode::playing : mode;
    case HostHappening::rewind_started: return mode == HostMode::playing ? HostMode::rewinding : mode;
    case HostHappening::rewind_ended: return mode == HostMode::rewinding ? HostMode::playing : mode;
    case HostHappening::wait_over: return mode == HostMode::error_stop ? HostMode::ended : mode;
    case HostHappening::action: break;
  }
  switch (action) {
    case HostAction::close: return HostMode::ended;
    // A pause asked for at start-up or while running backwards waits until play goes on.
    case HostAction::pause: return mode == HostMode::playing ? HostMode::paused : mode;
    case HostAction::end_pause: return mode == HostMode::paused ? HostMode::playing : mode;
    case HostAction::end_wait: return mode == HostMode::error_stop ? HostMode::ended : mode;
    default: return mode;
  }
}

}  // namespace qolt
