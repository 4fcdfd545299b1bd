#include "host/realtime_host.hpp"

#include <algorithm>

#include <cstdio>

#include "host/state_file.hpp"
#include "platform/errors.hpp"
#include "platform/pc.hpp"

namespace qolt {

RealtimeHost::RealtimeHost(HostServices& services, const RealtimeOptions& options)
    : services_(services),
      options_(options),
      picture_(services.pixel_order()),
      composed_(services.pixel_order()),
      frames_(services.frame_period(), frame_slack),
      opened_(!options.run_to_first_picture),
      volume_(std::clamp(options.volume, 0, max_volume)) {
  apply_volume();
}

// --- Pacing -------------------------------------------------------------------------------------

Nanos RealtimeHost::sync(Pc& pc, Nanos now) {
  input_time_ = now;
  if (replay_.active()) {
    // Running a keyframe's input again up to the moment wanted: no pacing, picture or sound.
    const Nanos next = replay_.sync(pc, now);
    if (replay_.active()) return next;
    caught_up(pc);
    return now + sync_interval;
  }
  if (!icon_set_) {
    icon_set_ = true;
    services_.set_icon(figure_icon(64));
  }
  const Nanos real = services_.now();
  if (!opened_ && !open_up(pc, now, real)) return now + sync_interval;
  // Within a burst of the machine nothing new can have arrived; but a machine catching up on
  // real time runs its syncs back to back, and still takes input once more machine time has
  // gone by than a burst in step with real time spans (from the wake to a frame's lead). A
  // sync that is about to hold the machine back leaves the events to the wait, which takes
  // them at this same machine time.
  const bool holding = pacer_.started() && holds_back(pacer_.lead(now, real), real);
  if (!holding && (!pumped_ || real - last_pump_ >= pump_interval ||
                   now - last_pump_machine_ >= Pacer::lead_limit + pump_interval)) {
    take_events(pc);
  }
  if (pause_asked_) pause(pc);
  if (save_asked_) save_state();
  if (load_asked_) load_state();
  if (rewind_held_ && !timeline_.empty()) {
    rewinding_ = true;
    rewind_target_ = now;
    services_.stop_sound();
    sounding_.clear();
    step_back();
  }
  update_joystick(pc);
  const Nanos clock = services_.now();
  pacer_.step(now, clock);
  while (!early_sound_.empty()) {
    schedule(early_sound_.front());
    early_sound_.pop_front();
  }
  while (!sounding_.empty() && sounding_.front().start + sounding_.front().duration <= now) sounding_.pop_front();
  present_if_due(pc, clock);
  if (holds_back(pacer_.lead(now, clock), clock)) {
    hold_back(pc, now);
  } else if (services_.turn_interval() > 0 && clock - last_turn_ > services_.turn_interval()) {
    // Behind real time, or only just ahead, for a while: the system still needs its turn.
    wait(0);
    take_events(pc);
    if (pause_asked_) pause(pc);
    update_joystick(pc);
  }
  return now + sync_interval;
}

bool RealtimeHost::open_up(Pc& pc, Nanos now, Nanos real) {
  // Until the game's first picture the screen is black and nobody can have pressed anything
  // yet: the machine runs flat out to it (start-up clears the screen and sets its modes for
  // some 40 ms of machine time), the picture is shown at once, and machine time is put in step
  // with real time from there.
  if (real - last_pump_ >= pump_interval) take_events(pc);
  update_joystick(pc);  // the game looks for a stick at start-up
  picture_.update(pc.screen());
  if (picture_.all_black() && now < opening_limit) return false;
  opened_ = true;
  show(RowBand{0, picture_.height()}, true, real);
  frames_.shown(real);
  return true;
}

bool RealtimeHost::holds_back(Nanos lead, Nanos real) const {
  // Far enough ahead; or, while the last picture is up, ahead up to the next refresh: the
  // machine has drawn what is due then, and the one wake at that refresh shows it and starts
  // the next burst (rather than one wake for the lead and another for the picture).
  const Nanos until_frame = frames_.until_due(real);
  return lead > Pacer::lead_limit || (until_frame > 0 && lead >= until_frame);
}

void RealtimeHost::hold_back(Pc& pc, Nanos now) {
  for (;;) {
    const Nanos real = services_.now();
    present_if_due(pc, real);
    const Nanos lead = pacer_.lead(now, real);
    if (lead <= 0) return;
    // Wake for the next picture when one is waiting to be shown (a change came while the last
    // refresh's picture was still up); the machine stands still meanwhile, so nothing else can
    // change before the lead is slept off. When the next refresh comes just after the lead is
    // slept off, sleep until then: one wake shows the picture and starts the machine's next
    // burst, instead of one for each a moment apart.
    const bool waiting = picture_.behind(pc.screen()) || redraw_ || overlay_.changed(real);
    const Nanos until_frame = frames_.until_due(real);
    Nanos sleep = lead;
    if (waiting && until_frame > 0 && until_frame + frame_join < lead) {
      sleep = until_frame;
    } else if (until_frame > lead && until_frame <= lead + frame_join) {
      sleep = until_frame;
    }
    wait(sleep);
    take_events(pc);
    if (pause_asked_) pause(pc);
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

void RealtimeHost::sound(const SoundEntry& entry) {
  if (options_.mute || entry.duration <= 0 || replay_.active()) return;
  if (!pacer_.started()) {
    early_sound_.push_back(entry);
    return;
  }
  schedule(entry);
}

void RealtimeHost::schedule(const SoundEntry& entry) {
  sounding_.push_back(entry);
  send_sound(entry);
}

void RealtimeHost::send_sound(SoundEntry entry) {
  // Machine time m is due at real time m - offset.
  entry.start -= pacer_.offset();
  services_.sound(entry);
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

void RealtimeHost::take_events(Pc& pc) {
  last_pump_ = services_.now();
  last_pump_machine_ = input_time_;
  pumped_ = true;
  HostEvent e;
  while (services_.next_event(e)) handle(e, pc);
  repeat_pad_steps(pc, last_pump_);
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
      // Keys let go while the window is away send no release; and nobody may be playing.
      stick_.release_keys();
      rewind_held_ = false;
      if (e.pause) pause_asked_ = true;
      break;
    case HostEvent::Kind::pad:
      handle_pad(e, pc);
      break;
    case HostEvent::Kind::pad_gone:
      // An unplugged pad lets go of everything; the game goes on with the stick centred.
      stick_.remove_pad(e.pad_id);
      pad_steps_.erase(e.pad_id);
      if (pad_rewind_[e.pad_id]) rewind_held_ = false;
      pad_rewind_.erase(e.pad_id);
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

bool RealtimeHost::host_key(const KeyStroke& k, Pc& pc) {
  const HostKeys& keys = options_.keys;
  if (any_matches(keys.fullscreen, k) || (k.name == KeyName::enter && k.mods.alt())) {
    if (!k.repeat) services_.toggle_fullscreen();
  } else if (any_matches(keys.pause, k)) {
    if (!k.repeat) pause_asked_ = true;
  } else if (any_matches(keys.capture, k)) {
    if (!k.repeat) capture(pc);
  } else if (any_matches(keys.mute, k)) {
    if (!k.repeat) change_volume(0);
  } else if (any_matches(keys.volume_down, k)) {
    change_volume(-volume_step);
  } else if (any_matches(keys.volume_up, k)) {
    change_volume(volume_step);
  } else if (any_matches(keys.rewind, k)) {
    rewind_held_ = true;
  } else if (any_matches(keys.save_state, k)) {
    if (!k.repeat) save_asked_ = true;
  } else if (any_matches(keys.load_state, k)) {
    if (!k.repeat) load_asked_ = true;
  } else {
    return false;
  }
  return true;
}

void RealtimeHost::handle_key(const KeyStroke& k, Pc& pc) {
  if (!k.down) {
    swallow_text_ = false;  // a key's text comes between its press and its release
    if (any_matches(options_.keys.rewind, k)) rewind_held_ = false;
    return;
  }
  if (host_key(k, pc)) {
    swallow_text_ = true;
    return;
  }
  // Up and Down step the menu as the keypad's 8 and 2 did (with the key's own repeat), unless
  // held with Ctrl or Alt, which make them the PC's combinations of the arrow keys.
  const bool combination = k.mods.right_ctrl || k.mods.right_alt || (!options_.joystick && (k.mods.left_ctrl || k.mods.left_alt));
  const bool up = any_matches(options_.keys.menu_up, k), down = any_matches(options_.keys.menu_down, k);
  if ((up || down) && !combination) {
    deliver(pc, InputEvent::key_press(up ? "8" : "2"));
    swallow_text_ = true;
    return;
  }
  KeyPress press = key_for_stroke(k, options_.joystick);
  swallow_text_ = press.swallow_text;
  if (!press.key.empty()) deliver(pc, InputEvent::key_press(std::move(press.key)));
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

void RealtimeHost::handle_pad(const HostEvent& e, Pc& pc) {
  if (e.pad.left_shoulder != pad_rewind_[e.pad_id]) {
    pad_rewind_[e.pad_id] = e.pad.left_shoulder;
    rewind_held_ = e.pad.left_shoulder;
  }
  if (!options_.joystick) return;
  stick_.set_pad(e.pad_id, pad_reading(e.pad));
  // The D-pad's up and down step the menu, as the keyboard's Up and Down do.
  std::array<bool, 2>& held = pad_steps_[e.pad_id];
  const std::array<bool, 2> now{e.pad.dpad_up && !e.pad.dpad_down, e.pad.dpad_down && !e.pad.dpad_up};
  for (std::size_t i = 0; i < 2; ++i) {
    if (now[i] && !held[i]) {
      deliver(pc, InputEvent::key_press(i == 0 ? "8" : "2"));
      pad_step_next_[i] = services_.now() + pad_repeat_delay;
    }
  }
  held = now;
}

void RealtimeHost::repeat_pad_steps(Pc& pc, Nanos real) {
  for (std::size_t i = 0; i < 2; ++i) {
    const bool held = std::any_of(pad_steps_.begin(), pad_steps_.end(), [i](const auto& p) { return p.second[i]; });
    if (!held) {
      pad_step_next_[i] = -1;
      continue;
    }
    if (pad_step_next_[i] >= 0 && real >= pad_step_next_[i]) {
      deliver(pc, InputEvent::key_press(i == 0 ? "8" : "2"));
      pad_step_next_[i] = real + pad_repeat_interval;
    }
  }
}

void RealtimeHost::update_joystick(Pc& pc) {
  if (!options_.joystick) return;
  const std::array<bool, 2> buttons{presses_.shown(0, stick_.button(0), input_time_),
                                    presses_.shown(1, stick_.button(1), input_time_)};
  stick_report_.update(stick_.x(), stick_.y(), buttons, [&](InputEvent ev) { deliver(pc, std::move(ev)); });
}

void RealtimeHost::deliver(Pc& pc, InputEvent ev) {
  // While the picture runs backwards the game takes no input.
  if (rewinding_ || replay_.active()) return;
  ev.at = input_time_;
  if (options_.recorder) options_.recorder->record(ev);
  timeline_.log_input(ev);
  deliver_input(pc, ev, input_time_);
}

void RealtimeHost::close_window() {
  // Closed while the picture ran backwards: the session ends at the moment it had reached.
  if (rewinding_) {
    take_recording_back();
    input_time_ = rewind_target_;
  }
  if (options_.recorder) {
    InputEvent ev = InputEvent::session_end();
    ev.at = input_time_;
    options_.recorder->record(ev);
  }
  throw ProgramEnd{0};
}

// --- Pause and capture --------------------------------------------------------------------------

void RealtimeHost::pause(Pc& pc) {
  pause_asked_ = false;
  services_.stop_sound();
  overlay_.set_banner("PAUSED");
  show(RowBand{}, true, services_.now());
  bool paused = true;
  while (paused) {
    services_.wait(250'000'000);
    HostEvent e;
    bool drew = false;
    while (services_.next_event(e)) {
      switch (e.kind) {
        case HostEvent::Kind::closed:
          close_window();
        case HostEvent::Kind::key: {
          const KeyStroke& k = e.stroke;
          if (!k.down) {
            if (options_.joystick) handle_keyboard_stick(k);  // let go meanwhile
            break;
          }
          if (k.repeat) break;
          if (any_matches(options_.keys.fullscreen, k) || (k.name == KeyName::enter && k.mods.alt())) {
            services_.toggle_fullscreen();
            break;
          }
          if (any_matches(options_.keys.capture, k)) {
            capture(pc);
            drew = true;
            break;
          }
          if (k.name == KeyName::left_ctrl || k.name == KeyName::left_alt || k.name == KeyName::other) break;
          paused = false;  // this key ends the pause; the game never sees it
          swallow_text_ = true;
          break;
        }
        case HostEvent::Kind::click:
          paused = false;
          break;
        case HostEvent::Kind::pad:
          // A button ends the pause and is not handed on; the pad's next change brings it up.
          if (e.pad_pressed) {
            paused = false;
          } else {
            handle_pad(e, pc);
          }
          break;
        case HostEvent::Kind::pad_gone:
        case HostEvent::Kind::display:
          handle(e, pc);
          drew = true;
          break;
        case HostEvent::Kind::redraw:
          drew = true;
          break;
        case HostEvent::Kind::text:
        case HostEvent::Kind::focus_lost:
          break;
      }
    }
    if (drew || overlay_.changed(services_.now())) show(RowBand{}, true, services_.now());
  }
  overlay_.set_banner("");
  // Machine time stood still: it goes on from the moment the pause ended, and so does the
  // sound that was still to come.
  pacer_.rebase(input_time_, services_.now());
  const std::deque<SoundEntry> still = std::move(sounding_);
  sounding_.clear();
  resend_sound(still, input_time_);
  redraw_ = true;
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
  rewind_target_ = std::max(timeline_.earliest(), rewind_target_ - rewind_step);
  next_rewind_step_ = services_.now() + rewind_step_period;
  go_to_moment(timeline_.moment_at(rewind_target_));
}

void RealtimeHost::go_to_moment(const SavedMoment& moment) {
  replay_.start(moment);
  throw RestoreRun{moment.keyframe};
}

void RealtimeHost::caught_up(Pc& pc) {
  if (!rewinding_) {
    // A loaded state: play on from its moment.
    play_on_from(pc, input_time_);
    return;
  }
  overlay_.show_note("REWIND", services_.now() + note_time);
  for (;;) {
    const Nanos real = services_.now();
    show(picture_.update(pc.screen()), true, real);
    frames_.shown(real);
    // Until the next step, or the key is let go.
    while (rewind_held_ && services_.now() < next_rewind_step_) {
      services_.wait(next_rewind_step_ - services_.now());
      take_events(pc);
    }
    if (!rewind_held_) {
      end_rewind(pc);
      return;
    }
    // At the oldest keyframe there is nothing further back: the picture stays.
    if (rewind_target_ > timeline_.earliest()) step_back();
    next_rewind_step_ = services_.now() + rewind_step_period;
  }
}

void RealtimeHost::end_rewind(Pc& pc) {
  rewinding_ = false;
  overlay_.show_note("", 0);
  // The game plays on from the picture shown: what came after it is gone, from the timeline
  // and from the recording.
  timeline_.drop_after(rewind_target_);
  take_recording_back();
  play_on_from(pc, rewind_target_);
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
  const SavedMoment m = timeline_.moment_at(rewind_target_);
  const PcConfig& c = m.keyframe->pc.config;
  options_.recorder->start_from_state(encode_state(m), c.start_time_of_day, c.speed);
  recording_from_ = m.moment;
}

void RealtimeHost::play_on_from(Pc& pc, Nanos t) {
  pacer_.rebase(t, services_.now());
  sounding_.clear();
  const std::vector<SoundEntry> still = pc.music().sounding_after(t);
  resend_sound(std::deque<SoundEntry>(still.begin(), still.end()), t);
  // The PC's stick is the one of that moment: it is told the hand's stick again at the next sync.
  stick_report_.forget();
  redraw_ = true;
}

void RealtimeHost::save_state() {
  save_asked_ = false;
  if (timeline_.empty()) return;
  const std::string bytes = encode_state(timeline_.moment_at(input_time_));
  std::string where, error;
  if (services_.store_state(quick_slot, bytes, &where, &error)) {
    overlay_.show_note("SAVED", services_.now() + note_time);
  } else {
    std::fprintf(stderr, "qolt: %s\n", error.c_str());
    overlay_.show_note("NOT SAVED: SEE THE TERMINAL", services_.now() + note_time);
  }
}

void RealtimeHost::load_state() {
  load_asked_ = false;
  std::string bytes, where, error;
  SavedMoment moment;
  if (!services_.fetch_state(quick_slot, bytes, &where, &error)) {
    // Nothing there, or it cannot be read: the game goes on untouched.
    if (!error.empty()) std::fprintf(stderr, "qolt: %s\n", error.c_str());
    overlay_.show_note(error.empty() ? "NOTHING SAVED YET" : "CANNOT READ THE SAVE STATE", services_.now() + note_time);
    return;
  }
  if (!decode_state(bytes, moment, &error)) {
    std::fprintf(stderr, "qolt: cannot load %s: %s\n", where.c_str(), error.c_str());
    overlay_.show_note(state_refusal_note(error), services_.now() + note_time);
    return;
  }
  services_.stop_sound();
  sounding_.clear();
  timeline_.reset_to(moment);
  if (options_.recorder) {
    options_.recorder->start_from_state(bytes, moment.keyframe->pc.config.start_time_of_day, moment.keyframe->pc.config.speed);
    recording_from_ = moment.moment;
  }
  overlay_.show_note("LOADED", services_.now() + note_time);
  go_to_moment(moment);
}

void RealtimeHost::capture(Pc& pc) {
  overlay_.show_note(services_.save_picture(pc.screen().snapshot()), services_.now() + note_time);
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
  const auto show_stop = [&] { services_.present(picture_, picture_.update(screen), true); };
  show_stop();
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
          if (any_matches(options_.keys.fullscreen, e.stroke) || (e.stroke.name == KeyName::enter && e.stroke.mods.alt())) {
            services_.toggle_fullscreen();
            show_stop();
            break;
          }
          done = true;
          break;
        case HostEvent::Kind::redraw:
        case HostEvent::Kind::display:
          show_stop();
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
