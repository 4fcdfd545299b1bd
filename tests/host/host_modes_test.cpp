// The real-time host's table: what each of the player's events does in each mode, and the mode
// each happening leads to. The loop that carries the actions out is tested beside it
// (realtime_host_test, rewind_test); here every row of the table is pinned.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/host_modes.hpp"
#include "support/fake_services.hpp"

namespace qolt {
namespace {

using testing::key;
using testing::of_kind;
using testing::text;
using A = HostAction;
using M = HostMode;

HostEvent repeated(HostEvent e) {
  e.stroke.repeat = true;
  return e;
}
HostEvent pad(bool pressed) {
  HostEvent e = of_kind(HostEvent::Kind::pad);
  e.pad.left_x = 9000;  // the stick moved
  e.pad.south = pressed;
  return e;
}
// A pad whose `button` went down, with Back held (since before) or not.
HostEvent pad_press(bool PadControls::*button, bool back_held = false) {
  HostEvent e = of_kind(HostEvent::Kind::pad);
  e.pad.back = e.pad_before.back = back_held;
  e.pad.*button = true;
  return e;
}
HostEvent pad_release(bool PadControls::*button) {
  HostEvent e = of_kind(HostEvent::Kind::pad);
  e.pad_before.*button = true;
  return e;
}
HostEvent alt_enter() {
  HostEvent e = key(KeyName::enter);
  e.stroke.mods.left_alt = true;
  return e;
}

TEST(HostModes, WhatEachEventDoesInEachMode) {
  struct Row {
    const char* event;
    HostEvent e;
    // playing (opening and rewinding alike, but for the rows below), paused, error_stop
    A playing, paused, error_stop;
  };
  const Row rows[] = {
      {"a letter", key(KeyName::character, true, U'q'), A::to_game, A::end_pause, A::end_wait},
      {"its repeat", repeated(key(KeyName::character, true, U'q')), A::to_game, A::none, A::none},
      {"its release", key(KeyName::character, false, U'q'), A::key_up, A::key_up, A::none},
      {"text", text("q"), A::to_game, A::none, A::none},
      // The keyboard stick's keys (the arrows, the buttons' keys) are the joystick's only.
      {"an arrow", key(KeyName::left), A::stick_key, A::end_pause, A::end_wait},
      {"Left Ctrl alone (button A)", key(KeyName::left_ctrl), A::stick_key, A::none, A::end_wait},
      {"X (button B)", key(KeyName::character, true, U'x'), A::stick_key, A::end_pause, A::end_wait},
      {"Up (the menu's 8)", key(KeyName::up), A::to_game, A::end_pause, A::end_wait},
      {"a key the PC has not", key(KeyName::other), A::to_game, A::none, A::end_wait},
      {"F11", key(KeyName::f11), A::toggle_fullscreen, A::toggle_fullscreen, A::toggle_fullscreen},
      {"Alt+Enter", alt_enter(), A::toggle_fullscreen, A::toggle_fullscreen, A::toggle_fullscreen},
      {"F11 repeated", repeated(key(KeyName::f11)), A::none, A::none, A::none},
      {"P", key(KeyName::character, true, U'p'), A::pause, A::end_pause, A::end_wait},
      {"Pause", key(KeyName::pause), A::pause, A::end_pause, A::end_wait},
      {"P repeated", repeated(key(KeyName::character, true, U'p')), A::none, A::none, A::none},
      {"F12", key(KeyName::f12), A::capture, A::capture, A::end_wait},
      {"F6", key(KeyName::f6), A::mute, A::end_pause, A::end_wait},
      {"F7", key(KeyName::f7), A::volume_down, A::end_pause, A::end_wait},
      {"F8 repeated", repeated(key(KeyName::f8)), A::volume_up, A::none, A::none},
      {"Backspace", key(KeyName::backspace), A::hold_rewind, A::end_pause, A::end_wait},
      {"Backspace repeated", repeated(key(KeyName::backspace)), A::hold_rewind, A::none, A::none},
      {"F5", key(KeyName::f5), A::save_state, A::save_state, A::end_wait},
      {"F9", key(KeyName::f9), A::load_state, A::load_state, A::end_wait},
      {"a click", of_kind(HostEvent::Kind::click), A::none, A::end_pause, A::end_wait},
      {"a pad's stick", pad(false), A::to_game, A::to_game, A::none},
      {"a pad's button", pad(true), A::to_game, A::end_pause, A::end_wait},
      {"a pad's button let go", pad_release(&PadControls::south), A::to_game, A::to_game, A::none},
      // Start is Space (the game's); Back alone is the start of a shortcut, Q when let go alone.
      {"Start", pad_press(&PadControls::start), A::to_game, A::end_pause, A::end_wait},
      {"Back", pad_press(&PadControls::back), A::to_game, A::to_game, A::none},
      {"Back let go", pad_release(&PadControls::back), A::to_game, A::to_game, A::none},
      {"Back + Start", pad_press(&PadControls::start, true), A::pause, A::end_pause, A::end_wait},
      {"Back + the right shoulder", pad_press(&PadControls::right_shoulder, true), A::save_state, A::save_state, A::end_wait},
      {"Back + the left shoulder", pad_press(&PadControls::left_shoulder, true), A::load_state, A::load_state, A::end_wait},
      {"Back + the south button", pad_press(&PadControls::south, true), A::to_game, A::end_pause, A::end_wait},
      {"the guide button", pad_press(&PadControls::guide), A::pause, A::end_pause, A::end_wait},
      {"the focus lost", of_kind(HostEvent::Kind::focus_lost), A::focus_lost, A::none, A::none},
      {"a pad unplugged", of_kind(HostEvent::Kind::pad_gone), A::pad_gone, A::pad_gone, A::pad_gone},
      {"a redraw", of_kind(HostEvent::Kind::redraw), A::redraw, A::redraw, A::redraw},
      {"another display", of_kind(HostEvent::Kind::display), A::display_changed, A::display_changed, A::display_changed},
      {"the window closed", of_kind(HostEvent::Kind::closed), A::close, A::close, A::close},
  };
  const HostKeys keys;
  for (const Row& r : rows) {
    for (M m : {M::opening, M::playing, M::rewinding})
      EXPECT_EQ(host_action_name(event_action(m, r.e, keys)), std::string(host_action_name(r.playing)))
          << r.event << " in " << host_mode_name(m);
    EXPECT_EQ(host_action_name(event_action(M::paused, r.e, keys)), std::string(host_action_name(r.paused))) << r.event;
    EXPECT_EQ(host_action_name(event_action(M::error_stop, r.e, keys)), std::string(host_action_name(r.error_stop)))
        << r.event;
    EXPECT_EQ(event_action(M::ended, r.e, keys), A::none) << r.event;
  }

  // The player's own keys: jumping with the space bar makes Space no longer the game's, and a
  // pause key of their own pauses.
  HostKeys mine;
  mine.pause = {{KeyName::character, U'x'}};
  EXPECT_EQ(event_action(M::playing, key(KeyName::character, true, U'x'), mine), A::pause);
  EXPECT_EQ(event_action(M::playing, key(KeyName::character, true, U'p'), mine), A::to_game);
  // Jumping with Q: Q is the jump button's, and no longer quits to the menu.
  HostKeys q_jumps;
  q_jumps.button_b = {{KeyName::character, U'q'}};
  EXPECT_EQ(event_action(M::playing, key(KeyName::character, true, U'q'), q_jumps), A::stick_key);
  EXPECT_EQ(event_action(M::playing, key(KeyName::character, true, U'q'), keys), A::to_game);
}

TEST(HostModes, TheModeEachHappeningLeadsTo) {
  using H = HostHappening;
  struct Row {
    M from;
    H happening;
    A action;
    M to;
  };
  const Row rows[] = {
      // Start-up runs flat out to the first picture; the game's end and its error stop end
      // play from any mode that runs it.
      {M::opening, H::first_picture, A::none, M::playing},
      {M::playing, H::first_picture, A::none, M::playing},
      {M::opening, H::game_ended, A::none, M::ended},
      {M::playing, H::game_ended, A::none, M::ended},
      {M::playing, H::game_error, A::none, M::error_stop},
      {M::opening, H::game_error, A::none, M::error_stop},
      // Pausing: only from play; asked for at start-up or while running backwards it waits
      // (the loop keeps the wish until play goes on).
      {M::playing, H::action, A::pause, M::paused},
      {M::opening, H::action, A::pause, M::opening},
      {M::rewinding, H::action, A::pause, M::rewinding},
      {M::paused, H::action, A::pause, M::paused},
      {M::paused, H::action, A::end_pause, M::playing},
      {M::playing, H::action, A::end_pause, M::playing},
      // Rewinding: held in play, let go back to play.
      {M::playing, H::rewind_started, A::none, M::rewinding},
      {M::paused, H::rewind_started, A::none, M::paused},
      {M::rewinding, H::rewind_ended, A::none, M::playing},
      {M::playing, H::rewind_ended, A::none, M::playing},
      // The error stop ends when its message has been read, or its wait is over.
      {M::error_stop, H::action, A::end_wait, M::ended},
      {M::error_stop, H::wait_over, A::none, M::ended},
      {M::playing, H::wait_over, A::none, M::playing},
      // Closing the window ends every mode; nothing leaves the end.
      {M::opening, H::action, A::close, M::ended},
      {M::playing, H::action, A::close, M::ended},
      {M::paused, H::action, A::close, M::ended},
      {M::rewinding, H::action, A::close, M::ended},
      {M::error_stop, H::action, A::close, M::ended},
      {M::ended, H::first_picture, A::none, M::ended},
      {M::ended, H::action, A::end_pause, M::ended},
      // Actions that change no mode.
      {M::playing, H::action, A::save_state, M::playing},
      {M::paused, H::action, A::load_state, M::paused},
      {M::paused, H::action, A::capture, M::paused},
  };
  for (const Row& r : rows)
    EXPECT_EQ(host_mode_name(mode_after(r.from, r.happening, r.action)), std::string(host_mode_name(r.to)))
        << host_mode_name(r.from) << " + " << static_cast<int>(r.happening) << "/" << host_action_name(r.action);
}

}  // namespace
}  // namespace qolt
