// The browser host: pacing machine time against real time, presenting, the speaker, the error stop.
#include "host/web/web_host.hpp"

#include "platform/errors.hpp"
#include "platform/pc.hpp"

namespace qolt {

WebHost::WebHost(const WebOptions& options) : options_(options) {}

void WebHost::pause(int ms) {
  page::sleep_ms(ms);
  last_turn_ = page::now();
}

Nanos WebHost::until_picture(Nanos real) const {
  const Nanos left = next_picture_ - frame_slack - real;
  return left > 0 ? left : 0;
}

void WebHost::present_if_due(Pc& pc, Nanos real) {
  if (until_picture(real) > 0) return;
  // Nothing new to show (the machine is held back, the screen is still): the slot stays open
  // for the next change, which is then shown at once.
  if (!screen_.present(pc.screen())) return;
  // On time or a little late: the rhythm goes on. After a longer pause a new one starts, so
  // that a late picture is not followed by a quick burst of catching-up pictures.
  next_picture_ += frame_period;
  if (next_picture_ <= real) next_picture_ = real + frame_period;
}

Nanos WebHost::sync(Pc& pc, Nanos now) {
  input_time_ = now;
  Nanos real = page::now();
  take_input(pc, real);
  update_joystick(pc, now);
  const bool ahead = pacer_.step(now, real) > 0;
  present_if_due(pc, real);
  if (ahead) {
    hold_back(pc, now);
  } else if (real - last_turn_ > turn_interval) {
    // Behind real time, or only just ahead, for a while: the page still needs its turn.
    pause(0);
  }
  return now + sync_interval;
}

void WebHost::hold_back(Pc& pc, Nanos now) {
  for (;;) {
    const Nanos real = page::now();
    present_if_due(pc, real);
    const Nanos lead = pacer_.lead(now, real);
    if (lead <= 0) return;
    // Wake for the next picture too: a long wait (a tune, a timed pause) keeps the canvas
    // showing what is drawn meanwhile.
    const Nanos until_frame = until_picture(real);
    const Nanos wait = until_frame > 0 && until_frame < lead ? until_frame : lead;
    const Nanos ms = wait / 1'000'000;
    pause(static_cast<int>(ms > 100 ? 100 : ms));
    take_input(pc, page::now());
    update_joystick(pc, now);
  }
}

void WebHost::sound(const SoundEntry& entry) {
  if (options_.mute || !pacer_.started() || entry.duration <= 0) return;
  // Machine time m is due at real time m - offset.
  const double start_ms = static_cast<double>(entry.start - pacer_.offset()) / 1e6;
  page::sound(start_ms, static_cast<double>(entry.duration) / 1e6, entry.frequency);
}

void WebHost::error_stop(Pc& pc, const std::string& message) {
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
  screen_.present(screen, true);
  page::set_status("The game stopped: " + message + ". Press a key or click to go on.");
  // Only a key or click made from now on ends the wait.
  page::KeyEvent e;
  while (page::next_key_event(e)) {
  }
  page::take_attention();
  const Nanos deadline = page::now() + error_wait;
  while (page::now() < deadline) {
    pause(50);
    if (page::take_attention()) break;
  }
  while (page::next_key_event(e)) {
  }
  page::set_status("");
}

}  // namespace qolt
