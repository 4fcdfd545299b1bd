#include "host/realtime_host.hpp"

#include <algorithm>
#include <cstdio>
#include <iostream>

#include "host/state_file.hpp"
#include "platform/errors.hpp"
#include "platform/pc.hpp"

namespace qolt {

RealtimeHost::RealtimeHost(HostServices& services, const RealtimeOptions& options)
    : services_(services),
      options_(options),
      mode_(options.run_to_first_picture ? HostMode::opening : HostMode::playing),
      picture_(services.pixel_order()),
      composed_(services.pixel_order()),
      frames_(services.frame_period(), frame_slack),
      volume_(std::clamp(options.volume, 0, max_volume)) {
  // Without a joystick there is no keyboard stick: its keys are keys of the PC like any other.
  if (!options_.joystick) {
    options_.keys.stick_left.clear();
    options_.keys.stick_right.clear();
    options_.keys.button_a.clear();
    options_.keys.button_b.clear();
  }
  apply_volume();
}

SessionOptions RealtimeHost::session_options() {
  SessionOptions o;
  o.keyframes = true;
  o.keyframe_memory = Timeline::default_memory_limit;
  o.keyframe_interval = keyframe_interval;
  return o;
}

// --- The loop and its modes -----------------------------------------------------------------------

int RealtimeHost::run(Session& session) {
  while (mode_ != HostMode::ended) step(session);
  return status_;
}

void RealtimeHost::step(Session& session) {
  session_ = &session;
  if (!icon_set_) {
    icon_set_ = true;
    services_.set_icon(figure_icon(64));
    sound_until_ = services_.now();
  }
  switch (mode_) {
    case HostMode::opening: opening_pass(); break;
    case HostMode::playing: playing_pass(); break;
    case HostMode::paused: paused_pass(); break;
    case HostMode::rewinding: rewinding_pass(); break;
    case HostMode::error_stop: error_pass(); break;
    case HostMode::ended: break;
  }
  rest_sound_when_silent();
}

void RealtimeHost::happen(HostHappening happening, HostAction action) {
  const HostMode to = mode_after(mode_, happening, action);
  if (to == mode_) return;
  const HostMode from = mode_;
  mode_ = to;
  enter(from, to);
}

void RealtimeHost::enter(HostMode from, HostMode to) {
  Session& s = *session_;
  // What the mode left leaves behind.
  if (from == HostMode::paused) {
    overlay_.set_banner("");
    if (to == HostMode::playing) {
      // Machine time stood still: it goes on from the moment the pause ended, and so does the
      // sound that was still to come.
      pacer_.rebase(s.now(), services_.now());
      const std::deque<SoundEntry> still = std::move(sounding_);
      sounding_.clear();
      resend_sound(still, s.now());
      redraw_ = true;
    }
  } else if (from == HostMode::rewinding && to == HostMode::playing) {
    end_rewind();
  } else if (from == HostMode::error_stop) {
    services_.show_status("");
  }
  // What the mode entered starts with.
  switch (to) {
    case HostMode::paused:
      drop_sound();
      overlay_.set_banner("PAUSED");
      show(RowBand{}, true, services_.now());
      break;
    case HostMode::rewinding:
      rewind_target_ = s.now();
      drop_sound();
      sounding_.clear();
      step_back();
      break;
    case HostMode::error_stop: {
      // The message stays on the emulated screen, where the PC printed it: on a line of its
      // own at the text cursor, in bright white so that it shows whatever colour the game had
      // set.
      const std::string& message = s.error_message();
      std::cerr << message << "\n";
      Screen& screen = s.pc().screen();
      try {
        if (screen.mode() != ScreenMode::graphics2) {
          screen.set_text_colour(15);
          if (screen.cursor_column() != 1) screen.print_text("", true);
          screen.print_text(message, false);
        }
      } catch (const IllegalFunctionCall&) {
      }
      services_.present(picture_, picture_.update(screen), true);
      services_.show_status("The game stopped: " + message + ". Press a key or click to go on.");
      // Only a key, a button or a click made from now on ends the wait; a close waiting
      // already ends it at once.
      HostEvent e;
      bool closed = false;
      while (services_.next_event(e)) closed = closed || e.kind == HostEvent::Kind::closed;
      error_deadline_ = closed ? services_.now() : services_.now() + error_wait;
      break;
    }
    case HostMode::opening:
    case HostMode::playing:
    case HostMode::ended:
      break;
  }
}

void RealtimeHost::opening_pass() {
  // Until the game's first picture the screen is black and nobody can have pressed anything
  // yet: the machine runs flat out to it (start-up clears the screen and sets its modes for
  // some 40 ms of machine time), the picture is shown at once, and machine time is put in step
  // with real time from there.
  Session& s = *session_;
  const Nanos real = services_.now();
  if (real - last_pump_ >= pump_interval) {
    take_events();
    if (mode_ != HostMode::opening) return;
  }
  update_joystick();  // the game looks for a stick at start-up
  picture_.update(s.pc().screen());
  if (picture_.all_black() && s.now() < opening_limit) {
    advance_to(s.now() + sync_interval);
    return;
  }
  show(RowBand{0, picture_.height()}, true, real);
  frames_.shown(real);
  happen(HostHappening::first_picture);
}

void RealtimeHost::playing_pass() {
  Session& s = *session_;
  const Nanos now = s.now();
  const Nanos real = services_.now();
  // Within a burst of the machine nothing new can have arrived; but a machine catching up on
  // real time runs its bursts back to back, and still takes input once more machine time has
  // gone by than a burst in step with real time spans (from the wake to a frame's lead). A
  // pass that is about to hold the machine back leaves the events to the wait, which takes
  // them at this same machine time.
  const bool holding = pacer_.started() && holds_back(pacer_.lead(now, real), real);
  if (!holding && (!pumped_ || real - last_pump_ >= pump_interval ||
                   now - last_pump_machine_ >= Pacer::lead_limit + pump_interval)) {
    take_events();
    if (mode_ != HostMode::playing || s.now() != now) return;  // paused, closed, loaded
  }
  if (pause_asked_) {
    pause_asked_ = false;
    happen(HostHappening::action, HostAction::pause);
    return;
  }
  if (rewind_held_ && !s.timeline()->empty()) {
    happen(HostHappening::rewind_started);
    return;
  }
  update_joystick();
  const Nanos clock = services_.now();
  pacer_.step(now, clock);
  while (!early_sound_.empty()) {
    schedule(early_sound_.front());
    early_sound_.pop_front();
  }
  while (!sounding_.empty() && sounding_.front().start + sounding_.front().duration <= now) sounding_.pop_front();
  present_if_due(clock);
  if (holds_back(pacer_.lead(now, clock), clock)) {
    hold_back(now);
    if (mode_ != HostMode::playing || s.now() != now) return;
  } else if (services_.turn_interval() > 0 && clock - last_turn_ > services_.turn_interval()) {
    // Behind real time, or only just ahead, for a while: the system still needs its turn.
    wait(0);
    take_events();
    if (mode_ != HostMode::playing || s.now() != now) return;
    update_joystick();
  }
  advance_to(burst_end(now, services_.now()));
}

void RealtimeHost::paused_pass() {
  services_.wait(250'000'000);
  take_events();
  if (mode_ != HostMode::paused) return;
  const Nanos real = services_.now();
  if (redraw_ || overlay_.changed(real)) show(RowBand{}, true, real);
}

void RealtimeHost::rewinding_pass() {
  Session& s = *session_;
  overlay_.show_note("REWIND", services_.now() + note_time);
  const Nanos real = services_.now();
  show(picture_.update(s.pc().screen()), true, real);
  frames_.shown(real);
  // Until the next step, or the key is let go.
  while (rewind_held_ && services_.now() < next_rewind_step_) {
    services_.wait(next_rewind_step_ - services_.now());
    take_events();
    if (mode_ != HostMode::rewinding) return;
  }
  if (!rewind_held_) {
    happen(HostHappening::rewind_ended);
    return;
  }
  // At the oldest keyframe there is nothing further back: the picture stays.
  if (rewind_target_ > s.timeline()->earliest()) step_back();
  next_rewind_step_ = services_.now() + rewind_step_period;
}

void RealtimeHost::error_pass() {
  const Nanos left = error_deadline_ - services_.now();
  if (left <= 0) {
    happen(HostHappening::wait_over);
    return;
  }
  services_.wait(left < 500'000'000 ? left : 500'000'000);
  take_events();
}

void RealtimeHost::advance_to(Nanos t) {
  const Advance a = session_->advance_to(t);
  take_sound();
  if (a == Advance::ended) {
    status_ = session_->exit_status();
    happen(HostHappening::game_ended);
  } else if (a == Advance::error_stop) {
    status_ = 1;
    happen(HostHappening::game_error);
  }
}

// --- Pacing -------------------------------------------------------------------------------------

Nanos RealtimeHost::burst_end(Nanos now, Nanos real) const {
  if (!pacer_.started()) return now + sync_interval;
  // Behind real time: real time is looked at again soon, for the input and the pictures due.
  const Nanos lead = pacer_.lead(now, real);
  if (lead < 0) return now + sync_interval;
  // Ahead: on to where the machine is to stand still, as far as real time knows now (beyond
  // a frame's lead, or at the next refresh while the last picture is up).
  // A burst is never shorter than a sync interval: the machine does not creep on in slivers
  // of machine time while real time catches up, which would spin.
  const Nanos until_frame = frames_.until_due(real);
  Nanos ahead = Pacer::lead_limit + 1;
  if (until_frame > 0) ahead = std::min(ahead, until_frame);
  return std::max(now + sync_interval, now - lead + ahead);
}

bool RealtimeHost::holds_back(Nanos lead, Nanos real) const {
  // Far enough ahead; or, while the last picture is up, ahead up to the next refresh: the
  // machine has drawn what is due then, and the one wake at that refresh shows it and starts
  // the next burst (rather than one wake for the lead and another for the picture).
  const Nanos until_frame = frames_.until_due(real);
  return lead > Pacer::lead_limit || (until_frame > 0 && lead >= until_frame);
}

void RealtimeHost::hold_back(Nanos now) {
  Session& s = *session_;
  for (;;) {
    const Nanos real = services_.now();
    present_if_due(real);
    const Nanos lead = pacer_.lead(now, real);
    if (lead <= 0) return;
    // Wake for the next picture when one is waiting to be shown (a change came while the last
    // refresh's picture was still up); the machine stands still meanwhile, so nothing else can
    // change before the lead is slept off. When the next refresh comes just after the lead is
    // slept off, sleep until then: one wake shows the picture and starts the machine's next
    // burst, instead of one for each a moment apart.
    const bool waiting = picture_.behind(s.pc().screen()) || redraw_ || overlay_.changed(real);
    const Nanos until_frame = frames_.until_due(real);
    Nanos sleep = lead;
    if (waiting && until_frame > 0 && until_frame + frame_join < lead) {
      sleep = until_frame;
    } else if (until_frame > lead && until_frame <= lead + frame_join) {
      sleep = until_frame;
    }
    wait(sleep);
    take_events();
    if (mode_ != HostMode::playing || s.now() != now) return;
    if (pause_asked_) return;
    update_joystick();
  }
}

void RealtimeHost::wait(Nanos duration) {
  services_.wait(duration);
  last_turn_ = services_.now();
}

void RealtimeHost::present_if_due(Nanos real) {
  if (!frames_.due(real)) return;
  const RowBand changed = picture_.update(session_->pc().screen());
  // A turn with nothing new to show is not used up: the next change shows at once.
  if (changed.empty() && !redraw_ && !overlay_.changed(real)) return;
  show(changed, redraw_, real);
  frames_.shown(real);
}

bool RealtimeHost::show(RowBand changed, bool whole, Nanos real) {
  bool shown;
  if (overlay_.visible(real) || overlay_.changed(real)) {
    // The host's words over the picture: drawn on a copy, and the picture shown whole while
    // they come, stay and go.
    composed_ = picture_;
    overlay_.draw(composed_, real);
    shown = services_.present(composed_, RowBand{0, composed_.height()}, whole);
  } else {
    shown = services_.present(picture_, changed, whole);
  }
  redraw_ = !shown;
  return shown;
}

// --- Sound --------------------------------------------------------------------------------------

void RealtimeHost::take_sound() {
  for (const SoundEntry& entry : session_->take_sound()) {
    if (options_.mute || entry.duration <= 0) continue;
    if (!pacer_.started()) {
      early_sound_.push_back(entry);
    } else {
      schedule(entry);
    }
  }
}

void RealtimeHost::schedule(const SoundEntry& entry) {
  sounding_.push_back(entry);
  send_sound(entry);
}

void RealtimeHost::send_sound(SoundEntry entry) {
  // Machine time m is due at real time m - offset.
  entry.start -= pacer_.offset();
  if (sound_resting_) {
    // Woken before the entry is handed over: it reaches the loudspeaker a latency after it is
    // due, time enough for the device to start.
    services_.wake_sound();
    sound_resting_ = false;
  }
  sound_until_ = std::max(sound_until_, entry.start + entry.duration);
  services_.sound(entry);
}

void RealtimeHost::drop_sound() {
  services_.stop_sound();
  sound_until_ = std::min(sound_until_, services_.now());
}

void RealtimeHost::rest_sound_when_silent() {
  // In a silent stretch (a third of play, a paused game) the audio device need not run.
  if (sound_resting_ || services_.now() - sound_until_ < sound_rest_after) return;
  services_.rest_sound();
  sound_resting_ = true;
}

void RealtimeHost::apply_volume() { services_.set_volume(muted_ ? 0.0 : static_cast<double>(volume_) / default_volume); }

void RealtimeHost::change_volume(int step) {
  if (step == 0) {
    muted_ = !muted_;
  } else {
    muted_ = false;
    volume_ = std::clamp(volume_ + step, 0, max_volume);
  }
  apply_volume();
  overlay_.show_note(muted_ ? "SOUND OFF" : "VOLUME " + std::to_string(volume_), services_.now() + note_time);
}

// --- Input --------------------------------------------------------------------------------------

void RealtimeHost::take_events() {
  last_pump_ = services_.now();
  last_pump_machine_ = session_->now();
  pumped_ = true;
  HostEvent e;
  while (mode_ != HostMode::ended && services_.next_event(e)) handle(e);
  if (mode_ != HostMode::ended) repeat_pad_steps(last_pump_);
}

void RealtimeHost::handle(const HostEvent& e) {
  const HostAction action = event_action(mode_, e, options_.keys);
  if (e.kind == HostEvent::Kind::pad && e.pad.back && pad_shortcut(e.pad, e.pad_before) != HostAction::none)
    pad_back_used_[e.pad_id] = true;
  const bool in_play = mode_ == HostMode::opening || mode_ == HostMode::playing || mode_ == HostMode::rewinding;
  if (e.kind == HostEvent::Kind::key && options_.joystick && !e.stroke.repeat &&
      (in_play || action == HostAction::key_up)) {
    handle_keyboard_stick(e.stroke);
  }
  // A key the host takes is not the game's, nor is the text that follows it.
  if (in_play && e.kind == HostEvent::Kind::key && e.stroke.down && action != HostAction::to_game) swallow_text_ = true;
  const Nanos real = services_.now();
  switch (action) {
    case HostAction::none:
      break;
    case HostAction::to_game:
      to_game(e);
      break;
    case HostAction::stick_key:
      break;  // the keyboard stick has it (above)
    case HostAction::key_up:
      swallow_text_ = false;  // a key's text comes between its press and its release
      if (any_matches(options_.keys.rewind, e.stroke)) rewind_held_ = false;
      break;
    case HostAction::toggle_fullscreen:
      services_.toggle_fullscreen();
      if (mode_ == HostMode::error_stop) services_.present(picture_, picture_.update(session_->pc().screen()), true);
      break;
    case HostAction::capture:
      capture();
      break;
    case HostAction::mute:
      change_volume(0);
      break;
    case HostAction::volume_down:
      change_volume(-volume_step);
      break;
    case HostAction::volume_up:
      change_volume(volume_step);
      break;
    case HostAction::pause:
      if (mode_ == HostMode::playing) {
        happen(HostHappening::action, action);
      } else {
        pause_asked_ = true;
      }
      break;
    case HostAction::end_pause:
      if (e.kind == HostEvent::Kind::key) swallow_text_ = true;
      happen(HostHappening::action, action);
      break;
    case HostAction::hold_rewind:
      rewind_held_ = true;
      break;
    case HostAction::save_state:
      // While the picture runs backwards there is no moment to keep or to leave.
      if (mode_ != HostMode::rewinding) save_state();
      break;
    case HostAction::load_state:
      if (mode_ != HostMode::rewinding) load_state();
      break;
    case HostAction::focus_lost:
      // Keys let go while the window is away send no release; and nobody may be playing.
      stick_.release_keys();
      rewind_held_ = false;
      if (e.pause) {
        if (mode_ == HostMode::playing) {
          happen(HostHappening::action, HostAction::pause);
        } else {
          pause_asked_ = true;
        }
      }
      break;
    case HostAction::pad_gone:
      // An unplugged pad lets go of everything; the game goes on with the stick centred.
      stick_.remove_pad(e.pad_id);
      pad_steps_.erase(e.pad_id);
      if (pad_rewind_[e.pad_id]) rewind_held_ = false;
      pad_rewind_.erase(e.pad_id);
      pad_back_used_.erase(e.pad_id);
      redraw_ = redraw_ || mode_ == HostMode::paused;
      break;
    case HostAction::display_changed:
      frames_ = FrameClock(services_.frame_period(), frame_slack);
      redraw_ = true;
      if (mode_ == HostMode::error_stop) services_.present(picture_, picture_.update(session_->pc().screen()), true);
      break;
    case HostAction::redraw:
      redraw_ = true;
      if (mode_ == HostMode::error_stop) services_.present(picture_, picture_.update(session_->pc().screen()), true);
      break;
    case HostAction::end_wait:
      happen(HostHappening::action, action);
      break;
    case HostAction::close:
      if (mode_ == HostMode::error_stop) {
        happen(HostHappening::action, action);
      } else {
        close_window();
      }
      break;
  }
  (void)real;
}

void RealtimeHost::to_game(const HostEvent& e) {
  switch (e.kind) {
    case HostEvent::Kind::key:
      key_to_game(e.stroke);
      break;
    case HostEvent::Kind::text:
      if (swallow_text_) {
        swallow_text_ = false;
        break;
      }
      for (std::string& key : keys_for_text(e.text)) deliver(InputEvent::key_press(std::move(key)));
      break;
    case HostEvent::Kind::pad:
      handle_pad(e);
      break;
    default:
      break;
  }
}

void RealtimeHost::key_to_game(const KeyStroke& k) {
  // Up and Down step the menu as the keypad's 8 and 2 did (with the key's own repeat), unless
  // held with Ctrl or Alt, which make them the PC's combinations of the arrow keys.
  const bool combination = k.mods.right_ctrl || k.mods.right_alt || (!options_.joystick && (k.mods.left_ctrl || k.mods.left_alt));
  const bool up = any_matches(options_.keys.menu_up, k), down = any_matches(options_.keys.menu_down, k);
  if ((up || down) && !combination) {
    deliver(InputEvent::key_press(up ? "8" : "2"));
    swallow_text_ = true;
    return;
  }
  KeyPress press = key_for_stroke(k, options_.joystick);
  swallow_text_ = press.swallow_text;
  if (!press.key.empty()) deliver(InputEvent::key_press(std::move(press.key)));
}

void RealtimeHost::handle_keyboard_stick(const KeyStroke& k) {
  const HostKeys& keys = options_.keys;
  if (any_matches(keys.stick_left, k)) stick_.set_arrow(StickState::Arrow::left, k.down);
  if (any_matches(keys.stick_right, k)) stick_.set_arrow(StickState::Arrow::right, k.down);
  for (int b = 0; b < 2; ++b) {
    const KeyList& list = b == 0 ? keys.button_a : keys.button_b;
    for (std::size_t slot = 0; slot < list.size(); ++slot) {
      if (list[slot].matches(k)) stick_.set_key_button(b, slot, k.down);
    }
  }
}

void RealtimeHost::handle_pad(const HostEvent& e) {
  // With Back held, the shoulders are its shortcuts' (save, load), not the rewind's nor the jump's.
  PadControls pad = e.pad;
  if (pad.back) pad.left_shoulder = pad.right_shoulder = false;
  if (pad.left_shoulder != pad_rewind_[e.pad_id]) {
    pad_rewind_[e.pad_id] = pad.left_shoulder;
    rewind_held_ = pad.left_shoulder;
  }
  // Start is Space, which chooses on the menu and the options screen and goes on past the quit
  // screen; there the south button chooses too. Back let go, when it made no shortcut, is Q.
  const bool playing = mode_ == HostMode::playing || mode_ == HostMode::opening;
  const PadControls& was = e.pad_before;
  if (playing && e.pad.start && !was.start && !e.pad.back) deliver(InputEvent::key_press(" "));
  if (playing && e.pad.south && !was.south && game_reads_a_choice()) deliver(InputEvent::key_press(" "));
  if (e.pad.back && !was.back) pad_back_used_[e.pad_id] = false;
  if (!e.pad.back && was.back && !pad_back_used_[e.pad_id] && playing) deliver(InputEvent::key_press("q"));
  if (!options_.joystick) return;
  stick_.set_pad(e.pad_id, pad_reading(pad));
  // The D-pad's up and down step the menu, as the keyboard's Up and Down do.
  std::array<bool, 2>& held = pad_steps_[e.pad_id];
  const std::array<bool, 2> now{e.pad.dpad_up && !e.pad.dpad_down, e.pad.dpad_down && !e.pad.dpad_up};
  for (std::size_t i = 0; i < 2; ++i) {
    if (now[i] && !held[i]) {
      deliver(InputEvent::key_press(i == 0 ? "8" : "2"));
      pad_step_next_[i] = services_.now() + pad_repeat_delay;
    }
  }
  held = now;
}

bool RealtimeHost::game_reads_a_choice() const {
  const Timeline* timeline = session_->timeline();
  if (!timeline) return false;
  const ResumePoint::Where where = timeline->last_point().where;
  return where == ResumePoint::Where::menu_pass || where == ResumePoint::Where::options_pass ||
         where == ResumePoint::Where::quit_wait;
}

void RealtimeHost::repeat_pad_steps(Nanos real) {
  for (std::size_t i = 0; i < 2; ++i) {
    const bool held = std::any_of(pad_steps_.begin(), pad_steps_.end(), [i](const auto& p) { return p.second[i]; });
    if (!held) {
      pad_step_next_[i] = -1;
      continue;
    }
    if (pad_step_next_[i] >= 0 && real >= pad_step_next_[i]) {
      deliver(InputEvent::key_press(i == 0 ? "8" : "2"));
      pad_step_next_[i] = real + pad_repeat_interval;
    }
  }
}

void RealtimeHost::update_joystick() {
  if (!options_.joystick) return;
  const Nanos now = session_->now();
  const std::array<bool, 2> buttons{presses_.shown(0, stick_.button(0), now), presses_.shown(1, stick_.button(1), now)};
  stick_report_.update(stick_.x(), stick_.y(), buttons, [&](InputEvent ev) { deliver(std::move(ev)); });
}

void RealtimeHost::deliver(InputEvent ev) {
  // While the picture runs backwards the game takes no input.
  if (mode_ == HostMode::rewinding) return;
  ev.at = session_->now();
  if (options_.recorder) options_.recorder->record(ev);
  session_->deliver(std::move(ev));
}

void RealtimeHost::close_window() {
  // Closed while the picture ran backwards: the session ends at the moment it had reached.
  Nanos at = session_->now();
  if (mode_ == HostMode::rewinding) {
    take_recording_back();
    at = rewind_target_;
  }
  if (options_.recorder) {
    InputEvent ev = InputEvent::session_end();
    ev.at = at;
    options_.recorder->record(ev);
  }
  status_ = 0;
  happen(HostHappening::action, HostAction::close);
}

void RealtimeHost::resend_sound(const std::deque<SoundEntry>& entries, Nanos t) {
  if (options_.mute) return;
  for (SoundEntry e : entries) {
    if (e.start + e.duration <= t) continue;
    sounding_.push_back(e);
    if (e.start < t) {
      e.duration -= t - e.start;
      e.start = t;
    }
    send_sound(e);
  }
}

// --- Rewind, save and load ----------------------------------------------------------------------

void RealtimeHost::step_back() {
  Timeline& timeline = *session_->timeline();
  rewind_target_ = std::max(timeline.earliest(), rewind_target_ - rewind_step);
  next_rewind_step_ = services_.now() + rewind_step_period;
  session_->go_to(timeline.moment_at(rewind_target_));
  session_->take_sound();  // running backwards is silent
}

void RealtimeHost::end_rewind() {
  overlay_.show_note("", 0);
  // The game plays on from the picture shown: what came after it is gone, from the timeline
  // and from the recording.
  session_->timeline()->drop_after(rewind_target_);
  take_recording_back();
  play_on_from(rewind_target_);
}

void RealtimeHost::take_recording_back() {
  if (!options_.recorder) return;
  if (rewind_target_ >= recording_from_) {
    options_.recorder->take_back_after(rewind_target_);
    return;
  }
  // Back before the moment of the state the recording starts from: the recording starts over
  // from the moment rewound to, which a state holds as well (the loaded keyframe and its input
  // up to there).
  const SavedMoment m = session_->timeline()->moment_at(rewind_target_);
  const PcConfig& c = m.keyframe->pc.config;
  options_.recorder->start_from_state(encode_state(m), c.start_time_of_day, c.speed);
  recording_from_ = m.moment;
}

void RealtimeHost::play_on_from(Nanos t) {
  pacer_.rebase(t, services_.now());
  sounding_.clear();
  const std::vector<SoundEntry> still = session_->pc().music().sounding_after(t);
  resend_sound(std::deque<SoundEntry>(still.begin(), still.end()), t);
  // The PC's stick is the one of that moment: it is told the hand's stick again at the next pass.
  stick_report_.forget();
  redraw_ = true;
}

void RealtimeHost::save_state() {
  if (session_->timeline()->empty()) return;
  const std::string bytes = encode_state(session_->save());
  std::string where, error;
  if (services_.store_state(quick_slot, bytes, &where, &error)) {
    overlay_.show_note("SAVED", services_.now() + note_time);
  } else {
    std::fprintf(stderr, "qolt: %s\n", error.c_str());
    // Where there is no terminal (the page), the reason goes beside the picture.
    if (!services_.has_terminal()) services_.show_status("Not saved: " + error + ".");
    overlay_.show_note(services_.has_terminal() ? "NOT SAVED: SEE THE TERMINAL" : "NOT SAVED", services_.now() + note_time);
  }
}

void RealtimeHost::load_state() {
  std::string bytes, where, error;
  SavedMoment moment;
  if (!services_.fetch_state(quick_slot, bytes, &where, &error)) {
    // Nothing there, or it cannot be read: the game goes on untouched.
    if (!error.empty()) std::fprintf(stderr, "qolt: %s\n", error.c_str());
    overlay_.show_note(state_refusal_note(error.empty() ? StateRefusal::nothing_saved : StateRefusal::unreadable),
                       services_.now() + note_time);
    return;
  }
  const StateVerdict verdict = decode_state(bytes, moment);
  if (!verdict.accepted()) {
    std::fprintf(stderr, "qolt: cannot load %s: %s\n", where.c_str(), state_refusal_message(verdict).c_str());
    overlay_.show_note(state_refusal_note(verdict.refusal), services_.now() + note_time);
    return;
  }
  drop_sound();
  sounding_.clear();
  if (options_.recorder) {
    options_.recorder->start_from_state(bytes, moment.keyframe->pc.config.start_time_of_day, moment.keyframe->pc.config.speed);
    recording_from_ = moment.moment;
  }
  overlay_.show_note("LOADED", services_.now() + note_time);
  session_->load(moment);
  session_->take_sound();  // what still sounds at the moment is sent again from there
  play_on_from(session_->now());
}

void RealtimeHost::capture() {
  overlay_.show_note(services_.save_picture(session_->pc().screen().snapshot()), services_.now() + note_time);
}

}  // namespace qolt
