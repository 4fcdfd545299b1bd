#pragma once
// The host for people, written once for the window and the page: a driver of the session that
// keeps machine time in step with real time (pacing and hold-back), hands the player's input
// to the emulated PC at the machine time it arrives (the PC keyboard, the keyboard stick and
// gamepads), presents the rows of the picture that changed once per display refresh, schedules
// the speaker's entries in real time, records the session, shows the error stop, and gives the
// player today's conveniences: pause, capture, volume, rewind and save states, the host's words
// over the picture.
#include <array>
#include <deque>
#include <map>
#include <string>

#include "host/host_services.hpp"
#include "host/key_bindings.hpp"
#include "host/overlay.hpp"
#include "host/pacing.hpp"
#include "host/picture.hpp"
#include "host/recording.hpp"
#include "host/settings.hpp"
#include "host/stick.hpp"
#include "session/timeline.hpp"
#include "host/host_modes.hpp"
#include "session/session.hpp"

namespace qolt {

struct RealtimeOptions {
  bool mute = false;                  // no sound at all (the timing stays the same)
  bool joystick = true;               // false: no joystick at all (neither gamepad nor keyboard stick)
  int volume = default_volume;        // 0..100
  HostKeys keys;
  InputRecorder* recorder = nullptr;  // told every input event handed to the PC
  // The machine runs flat out until the game's first picture (start-up's black screen takes
  // no real time), and pacing starts there.
  bool run_to_first_picture = true;
};

// The host for people, as one loop over the session: take the player's events and hand them
// to the game, advance the session in step with real time, present, schedule the sound, sleep.
// Pausing, rewinding and the error stop are modes of that loop (host_modes.hpp).
class RealtimeHost final {
 public:
  // Machine time between two looks at real time while the machine runs behind it: input then
  // reaches the game within this much of its arrival.
  static constexpr Nanos sync_interval = 2'000'000;
  // Events are taken again only when real time has moved on this much (or machine time by a
  // frame's lead): the machine runs in bursts far faster than real time, and within a burst
  // nothing new can have arrived.
  static constexpr Nanos pump_interval = 1'000'000;
  // A picture up to this much early counts as due: a sleep often ends a little late, and the
  // rhythm must not slip a whole refresh for it.
  static constexpr Nanos frame_slack = 2'000'000;
  // A refresh this close after the moment the machine is due again is waited for in the same
  // sleep (the machine falls at most this far behind real time for it).
  static constexpr Nanos frame_join = 2'000'000;
  // The machine runs flat out to the game's first picture, but no further than this when the
  // screen stays black.
  static constexpr Nanos opening_limit = 1'000'000'000;
  // The error stop leaves its message up this long at most.
  static constexpr Nanos error_wait = 30'000'000'000;
  // A held D-pad up or down steps the menu again after this, and then at this rate, like a
  // keyboard's repeat.
  static constexpr Nanos pad_repeat_delay = 500'000'000;
  static constexpr Nanos pad_repeat_interval = 33'000'000;
  // How long a note of the host (a capture, the volume) stays over the picture.
  static constexpr Nanos note_time = 2'500'000'000;
  // Rewinding goes back this much machine time a step, a step this often in real time: the
  // picture runs backwards at about three times its speed.
  static constexpr Nanos rewind_step = 100'000'000;
  static constexpr Nanos rewind_step_period = 33'000'000;
  // Keyframes for rewinding: at most one a second of machine time, within 64 MiB (about twenty
  // minutes of play: the game passes a resume point less often than that).
  static constexpr Nanos keyframe_interval = MachineTime::second;
  // The save-state slot F5 and F9 use.
  static constexpr const char* quick_slot = "quick";

  RealtimeHost(HostServices& services, const RealtimeOptions& options);

  // What a session this host runs keeps: the keyframes rewinding and saving go back to.
  static SessionOptions session_options();

  // Runs the session in step with real time until the program ends, the window is closed or
  // the error stop's message has been read; returns the exit status (1 after an error stop,
  // whose message also goes to stderr).
  int run(Session& session);
  // One pass of the loop (run is these until the mode is `ended`): for tests.
  void step(Session& session);

  // For tests and tools.
  HostMode mode() const { return mode_; }
  int exit_status() const { return status_; }
  const Pacer& pacer() const { return pacer_; }
  const StickState& stick() const { return stick_; }
  bool joystick_enabled() const { return options_.joystick; }
  const Overlay& overlay() const { return overlay_; }
  int volume() const { return volume_; }
  bool muted() const { return muted_; }
  bool rewinding() const { return mode_ == HostMode::rewinding; }

 private:
  // --- The modes' passes ---
  void opening_pass();
  void playing_pass();
  void paused_pass();
  void rewinding_pass();
  void error_pass();
  // The mode changes with what happened (the one place modes change), and what a new mode
  // starts with is done.
  void happen(HostHappening happening, HostAction action = HostAction::none);
  void enter(HostMode from, HostMode to);

  // Runs the session on to `t` and takes what it sounded; a program end or an error stop
  // changes the mode.
  void advance_to(Nanos t);

  // --- Events ---
  // Takes every event that is waiting and carries out what it does in the mode.
  void take_events();
  void handle(const HostEvent& e);
  void to_game(const HostEvent& e);
  void key_to_game(const KeyStroke& k);
  void handle_keyboard_stick(const KeyStroke& k);
  void handle_pad(const HostEvent& e);
  // The game waits at a screen where a key chooses (the menu, the options, the quit screen).
  bool game_reads_a_choice() const;
  // Held D-pad up or down steps the menu again.
  void repeat_pad_steps(Nanos real);
  // Hands the combined stick and buttons to the PC.
  void update_joystick();
  // Hands one input event to the PC at the session's machime time, and to the recording.
  void deliver(InputEvent ev);
  void close_window();

  // --- Pacing and presenting ---
  void present_if_due(Nanos real);
  // Shows the picture (with the overlay, when it shows) at once.
  bool show(RowBand changed, bool whole, Nanos real);
  // Whether the machine, `lead` ahead of real time `real`, is to stand still for now.
  bool holds_back(Nanos lead, Nanos real) const;
  // The machine time at which the machine, running on from now, is to stand still.
  Nanos burst_end(Nanos now, Nanos real) const;
  // Machine time is ahead of real time: sleep until real time has caught up (or the mode
  // changes).
  void hold_back(Nanos now);
  void wait(Nanos duration);

  void capture();
  void change_volume(int step);
  void apply_volume();

  // --- Sound ---
  void take_sound();
  void schedule(const SoundEntry& entry);
  void send_sound(SoundEntry entry);
  // Drops what the speaker was given and has not sounded yet.
  void drop_sound();
  // Lets the speaker rest after a silence of sound_rest_after.
  void rest_sound_when_silent();
  // The speaker's entries that still sound after machine time `t`, sent again (after a pause,
  // a rewind or a load), cut to start no earlier than `t`.
  void resend_sound(const std::deque<SoundEntry>& entries, Nanos t);

  // --- Rewind, save and load ---
  void step_back();
  void end_rewind();
  // The recording loses what came after the rewind's moment.
  void take_recording_back();
  // Machine time goes on from `t` at real time now: the pacer, the sound and the stick.
  void play_on_from(Nanos t);
  void save_state();
  void load_state();

  HostServices& services_;
  RealtimeOptions options_;
  Session* session_ = nullptr;
  HostMode mode_ = HostMode::opening;
  int status_ = 0;
  Picture picture_;
  Picture composed_;  // the picture with the overlay drawn on it
  Overlay overlay_;
  bool redraw_ = true;
  StickState stick_;
  PressStretcher presses_;
  StickReport stick_report_;  // what the PC has been told of the stick
  std::map<int, std::array<bool, 2>> pad_steps_;  // per pad: its D-pad up and down held
  std::array<Nanos, 2> pad_step_next_{-1, -1};    // when held D-pad up / down steps again
  Pacer pacer_;
  FrameClock frames_;
  bool swallow_text_ = false;
  bool pause_asked_ = false;  // a pause asked for at start-up or while rewinding, for when play goes on
  int volume_;
  bool muted_ = false;
  bool icon_set_ = false;
  Nanos last_pump_ = 0;          // the real time events were last taken
  Nanos last_pump_machine_ = 0;  // ... and the machine time
  bool pumped_ = false;
  Nanos last_turn_ = 0;
  std::deque<SoundEntry> early_sound_;  // entries that came before pacing started
  std::deque<SoundEntry> sounding_;     // entries given to the speaker that have not ended
  // The speaker rests after this long with nothing to sound (its device wakes no one then).
  static constexpr Nanos sound_rest_after = 1'000'000'000;
  bool sound_resting_ = false;
  Nanos sound_until_ = 0;  // the real time the last entry given to the speaker ends
  bool rewind_held_ = false;    // the rewind key or pad button is held
  std::map<int, bool> pad_rewind_;  // per pad: its rewind button held
  std::map<int, bool> pad_back_used_;  // per pad: Back, held now, made a shortcut (let go, it is no Q)
  Nanos rewind_target_ = 0;     // the machine time the rewind has reached
  Nanos next_rewind_step_ = 0;  // real time
  Nanos recording_from_ = -1;   // the moment of the state the recording starts from (-1: start-up)
  Nanos error_deadline_ = 0;    // real time: the error stop's wait ends
};

}  // namespace qolt
