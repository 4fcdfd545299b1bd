#pragma once
// The real-time host's modes and what each of the player's events does in each: one pure
// table, so that the whole of the host's behaviour towards the player can be read (and tested)
// in one place. The host's loop carries the actions out.
#include "host/host_services.hpp"
#include "host/key_bindings.hpp"

namespace qolt {

enum class HostMode {
  opening,     // start-up's black screen: the machine runs flat out to the game's first picture
  playing,     // machine time in step with real time
  paused,      // machine time stands still until a key, a click or a pad's button
  rewinding,   // the picture runs backwards while the rewind key is held
  error_stop,  // the game stopped with an error: its message stays up until a key
  ended,       // the program ended, or the window was closed
};

const char* host_mode_name(HostMode mode);

enum class HostAction {
  none,               // nothing (and a key's text that follows is not the game's either)
  to_game,            // the game's input: a key, text, a pad's sticks and buttons
  stick_key,          // a key of the keyboard stick or its buttons: the joystick's, not a key the game reads
  key_up,             // a key let go: the keyboard stick and the rewind key follow it
  toggle_fullscreen,
  capture,            // the emulated screen saved as a picture
  mute,
  volume_down,
  volume_up,
  pause,
  end_pause,          // (the key, click or button that ends it is not the game's)
  hold_rewind,
  save_state,
  load_state,
  focus_lost,         // keys let go meanwhile send no release (and perhaps nobody is looking)
  pad_gone,           // an unplugged pad lets go of everything
  display_changed,
  redraw,
  end_wait,           // the error stop's message has been read
  close,              // the player closed the window
};

const char* host_action_name(HostAction action);

// What `event` does in `mode`, with the player's keys.
HostAction event_action(HostMode mode, const HostEvent& event, const HostKeys& keys);

// A pad's shortcuts, from its controls before a change and after it: the guide button pauses;
// with Back held, Start pauses, the right shoulder saves and the left shoulder loads. none when
// the change is none of them.
HostAction pad_shortcut(const PadControls& now, const PadControls& before);

// What the host does besides the player's events, in the modes' terms.
enum class HostHappening {
  action,         // one of the player's actions (see mode_after's `action`)
  first_picture,  // the game drew its first picture
  rewind_started, // the rewind key held in play, with a keyframe to go back to
  rewind_ended,   // the rewind key let go: play goes on from the picture shown
  game_ended,     // the program ended (the quit screen)
  game_error,     // the game stopped with an error
  wait_over,      // the error stop's wait ran out
};

// The mode after `happening` (with `action`, when it is one of the player's) in `mode`.
HostMode mode_after(HostMode mode, HostHappening happening, HostAction action = HostAction::none);

}  // namespace qolt
