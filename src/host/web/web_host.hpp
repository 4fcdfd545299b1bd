#pragma once
// The host for the browser: the emulated screen on a canvas, the page's keyboard and gamepads,
// the speaker through Web Audio. Every pause hands control back to the browser, which paints,
// delivers input and plays sound only then.
#include <array>
#include <string>

#include "host/pacing.hpp"
#include "host/stick.hpp"
#include "host/web/page.hpp"
#include "host/web/web_options.hpp"
#include "host/web/web_screen.hpp"
#include "host/recording.hpp"
#include "platform/host.hpp"

namespace qolt {

class WebHost final : public Host {
 public:
  // Machine time between two syncs: input reaches the game within this much of its arrival.
  static constexpr Nanos sync_interval = 2'000'000;
  // The page gets a turn at least this often, even while the machine runs behind real time
  // (a slow computer): without it the tab would freeze and no key would arrive.
  static constexpr Nanos turn_interval = 25'000'000;
  // Gamepads are asked for their state at most this often.
  static constexpr Nanos pad_interval = 4'000'000;
  // The error stop leaves its message up this long at most.
  static constexpr Nanos error_wait = 30'000'000'000;
  // Pictures are handed to the page about once per display refresh (the page draws the
  // latest one at each refresh). A pause of the page's timers is often a few milliseconds
  // late, so a picture up to this much early counts as due, and a late one keeps the rhythm.
  static constexpr Nanos frame_period = 16'666'667;
  static constexpr Nanos frame_slack = 2'000'000;

  explicit WebHost(const WebOptions& options);
  // Told every input event handed to the PC from now on (?record); nullptr for none.
  void set_recorder(InputRecorder* recorder) { recorder_ = recorder; }

  Nanos sync(Pc& pc, Nanos now) override;
  void sound(const SoundEntry& entry) override;
  void error_stop(Pc& pc, const std::string& message) override;

  // For the page's test hooks.
  const StickState& stick() const { return stick_; }
  bool joystick_enabled() const { return options_.joystick; }
  const Pacer& pacer() const { return pacer_; }

 private:
  // Takes every key event that is waiting (and, when due, the gamepads' state).
  void take_input(Pc& pc, Nanos real);
  void handle_key(const page::KeyEvent& e, Pc& pc);
  void handle_keyboard_stick(const page::KeyEvent& e);
  void read_pads();
  // Hands the combined stick and buttons to the PC at machine time `now`.
  void update_joystick(Pc& pc, Nanos now);
  // Hands one input event to the PC at the machine time of this sync, and to the recording.
  void deliver(Pc& pc, ScriptEvent ev);
  void present_if_due(Pc& pc, Nanos real);
  // Real time left until the next picture is due (0 when due).
  Nanos until_picture(Nanos real) const;
  // Machine time is ahead of real time: hand control to the browser until real time caught up.
  void hold_back(Pc& pc, Nanos now);
  // Hands control to the browser for `ms` milliseconds.
  void pause(int ms);

  WebOptions options_;
  WebScreen screen_;
  StickState stick_;
  Pacer pacer_;
  Nanos next_picture_ = 0;
  Nanos last_turn_ = 0;
  Nanos last_pad_read_ = -pad_interval;
  std::array<int, 8> pad_ids_{};
  int pad_count_ = 0;
  StickReport stick_report_;  // what the PC has been told of the stick
  InputRecorder* recorder_ = nullptr;
  Nanos input_time_ = 0;  // the machine time of the sync under way: input takes effect then
};

}  // namespace qolt
