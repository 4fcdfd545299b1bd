#pragma once
// The host for people, written once for the window and the page: it keeps machine time in
// step with real time (pacing and hold-back), hands the player's input to the emulated PC at
// the machine time it arrives (the PC keyboard, the keyboard stick and gamepads), presents
// the rows of the picture that changed once per display refresh, schedules the speaker's
// entries in real time, records the session, and shows the error stop.
#include <vector>

#include "host/host_services.hpp"
#include "host/pacing.hpp"
#include "host/picture.hpp"
#include "host/recording.hpp"
#include "host/stick.hpp"
#include "platform/host.hpp"

namespace qolt {

struct RealtimeOptions {
  bool mute = false;
  bool joystick = true;               // false: no joystick at all (neither gamepad nor keyboard stick)
  InputRecorder* recorder = nullptr;  // told every input event handed to the PC
};

class RealtimeHost final : public Host {
 public:
  // Machine time between two syncs: input reaches the game within this much of its arrival.
  static constexpr Nanos sync_interval = 2'000'000;
  // Events are taken again only when real time has moved on this much: the machine runs in
  // bursts far faster than real time, and within a burst nothing new can have arrived.
  static constexpr Nanos pump_interval = 1'000'000;
  // A picture up to this much early counts as due: a sleep often ends a little late, and the
  // rhythm must not slip a whole refresh for it.
  static constexpr Nanos frame_slack = 2'000'000;
  // The error stop leaves its message up this long at most.
  static constexpr Nanos error_wait = 30'000'000'000;

  RealtimeHost(HostServices& services, const RealtimeOptions& options);

  Nanos sync(Pc& pc, Nanos now) override;
  void sound(const SoundEntry& entry) override;
  void error_stop(Pc& pc, const std::string& message) override;

  // For tests and tools.
  const Pacer& pacer() const { return pacer_; }
  const StickState& stick() const { return stick_; }
  bool joystick_enabled() const { return options_.joystick; }

 private:
  // Takes every event that is waiting; throws ProgramEnd when the window was closed.
  void take_events(Pc& pc);
  void handle(const HostEvent& e, Pc& pc);
  void handle_key(const KeyStroke& k, Pc& pc);
  void handle_keyboard_stick(const KeyStroke& k);
  // Hands the combined stick and buttons to the PC.
  void update_joystick(Pc& pc);
  // Hands one input event to the PC at the machine time of this sync, and to the recording.
  void deliver(Pc& pc, InputEvent ev);
  [[noreturn]] void close_window();
  void present_if_due(Pc& pc, Nanos real);
  // Machine time is ahead of real time: sleep until real time has caught up.
  void hold_back(Pc& pc, Nanos now);
  void wait(Nanos duration);
  void schedule(const SoundEntry& entry);

  HostServices& services_;
  RealtimeOptions options_;
  Picture picture_;
  bool redraw_ = true;
  StickState stick_;
  StickReport stick_report_;  // what the PC has been told of the stick
  Pacer pacer_;
  FrameClock frames_;
  bool swallow_text_ = false;
  Nanos input_time_ = 0;  // the machine time of the sync under way: input takes effect then
  Nanos last_pump_ = 0;
  bool pumped_ = false;
  Nanos last_turn_ = 0;
  std::vector<SoundEntry> early_sound_;  // entries that came before the first sync
};

}  // namespace qolt
