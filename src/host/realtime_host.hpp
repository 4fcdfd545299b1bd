#pragma once
// The host for people, written once for the window and the page: it keeps machine time in
// step with real time (pacing and hold-back), hands the player's input to the emulated PC at
// the machine time it arrives (the PC keyboard, the keyboard stick and gamepads), presents
// the rows of the picture that changed once per display refresh, schedules the speaker's
// entries in real time, records the session, shows the error stop, and gives the player
// today's conveniences: pause, capture, volume, the host's words over the picture.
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
#include "platform/host.hpp"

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

class RealtimeHost final : public Host {
 public:
  // Machine time between two syncs: input reaches the game within this much of its arrival.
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

  // The game this host runs: its resume points make the keyframes that rewinding and saving
  // go back to.
  void watch(Game& game) { game.watcher = &timeline_; }

  Nanos sync(Pc& pc, Nanos now) override;
  void sound(const SoundEntry& entry) override;
  void error_stop(Pc& pc, const std::string& message) override;

  // For tests and tools.
  const Pacer& pacer() const { return pacer_; }
  const StickState& stick() const { return stick_; }
  bool joystick_enabled() const { return options_.joystick; }
  const Overlay& overlay() const { return overlay_; }
  int volume() const { return volume_; }
  bool muted() const { return muted_; }
  bool rewinding() const { return rewinding_; }

 private:
  // Takes every event that is waiting; throws ProgramEnd when the window was closed.
  void take_events(Pc& pc);
  void handle(const HostEvent& e, Pc& pc);
  void handle_key(const KeyStroke& k, Pc& pc);
  // The host's own keys; true when the key was one of them (the game never sees it).
  bool host_key(const KeyStroke& k, Pc& pc);
  void handle_keyboard_stick(const KeyStroke& k);
  void handle_pad(const HostEvent& e, Pc& pc);
  // Held D-pad up or down steps the menu again.
  void repeat_pad_steps(Pc& pc, Nanos real);
  // Hands the combined stick and buttons to the PC.
  void update_joystick(Pc& pc);
  // Hands one input event to the PC at the machine time of this sync, and to the recording.
  void deliver(Pc& pc, InputEvent ev);
  [[noreturn]] void close_window();
  void present_if_due(Pc& pc, Nanos real);
  // Shows the picture (with the overlay, when it shows) at once.
  bool show(RowBand changed, bool whole, Nanos real);
  // Before the game's first picture: runs the machine flat out and shows that picture as soon
  // as it is drawn; true once it is up (pacing starts there).
  bool open_up(Pc& pc, Nanos now, Nanos real);
  // Whether the machine, `lead` ahead of real time `real`, is to stand still for now.
  bool holds_back(Nanos lead, Nanos real) const;
  // Machine time is ahead of real time: sleep until real time has caught up.
  void hold_back(Pc& pc, Nanos now);
  void wait(Nanos duration);

  // The machine stands still until a key, a click or a pad button (the one that ends the
  // pause is not handed to the game) or the window is closed.
  void pause(Pc& pc);
  void capture(Pc& pc);
  void change_volume(int step);
  void apply_volume();

  void schedule(const SoundEntry& entry);
  void send_sound(SoundEntry entry);
  // The speaker's entries of the PC that still sound after machine time `t`, sent again (after
  // a pause, a rewind or a load), cut to start no earlier than `t`.
  void resend_sound(const std::deque<SoundEntry>& entries, Nanos t);

  // Rewinding, saving and loading. A step back or a load restores a keyframe (RestoreRun) and
  // runs its input again, unseen and unheard, up to the moment wanted; caught_up() then shows
  // the picture and either waits for the next step or plays on from there.
  [[noreturn]] void step_back();
  [[noreturn]] void go_to_moment(const SavedMoment& moment);
  void caught_up(Pc& pc);
  void end_rewind(Pc& pc);
  // The recording loses what came after the rewind's moment.
  void take_recording_back();
  // Machine time goes on from `t` at real time now: the pacer, the sound and the stick.
  void play_on_from(Pc& pc, Nanos t);
  void save_state();
  void load_state();

  HostServices& services_;
  RealtimeOptions options_;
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
  bool opened_;  // the game's first picture is up
  bool swallow_text_ = false;
  bool pause_asked_ = false;
  int volume_;
  bool muted_ = false;
  bool icon_set_ = false;
  Nanos input_time_ = 0;  // the machine time of the sync under way: input takes effect then
  Nanos last_pump_ = 0;          // the real time events were last taken
  Nanos last_pump_machine_ = 0;  // ... and the machine time
  bool pumped_ = false;
  Nanos last_turn_ = 0;
  std::deque<SoundEntry> early_sound_;  // entries that came before pacing started
  std::deque<SoundEntry> sounding_;     // entries given to the speaker that have not ended
  Timeline timeline_{Timeline::default_memory_limit, keyframe_interval};
  MomentReplay replay_;         // a keyframe's input being run again, while it runs
  bool rewind_held_ = false;    // the rewind key or pad button is held
  std::map<int, bool> pad_rewind_;  // per pad: its rewind button held
  bool rewinding_ = false;
  Nanos rewind_target_ = 0;     // the machine time the rewind has reached
  Nanos next_rewind_step_ = 0;  // real time
  Nanos recording_from_ = -1;   // the moment of the state the recording starts from (-1: start-up)
  bool load_asked_ = false;
  bool save_asked_ = false;
};

}  // namespace qolt
