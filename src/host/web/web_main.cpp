// The page's program: reads the options from the page's address, builds the host and the
// emulated PC on it, and runs the game as the window does. When the program ends (the quit
// screen, an error stop) the page says so, and a key or click starts it again.
#include <exception>
#include <iostream>
#include <memory>
#include <string>

#include "game/game.hpp"
#include "host/recording.hpp"
#include "host/web/page.hpp"
#include "host/realtime_host.hpp"
#include "host/web/page_options.hpp"
#include "host/web/page_services.hpp"
#include "host/web/web_hooks.hpp"
#include "platform/pc.hpp"

namespace {

// Hands the page its turns until a key or click arrives.
void wait_for_attention() {
  qolt::page::take_attention();
  while (!qolt::page::take_attention()) qolt::page::sleep_ms(50);
  qolt::page::PageEvent e;
  while (qolt::page::next_event(e)) {
  }
}

}  // namespace

int main() {
  const qolt::PageOptions options = qolt::parse_page_options(qolt::page::query());
  qolt::page::init(options.mute, options.aspect, options.joystick, options.record);
  std::string warnings;
  for (const std::string& w : options.warnings) {
    std::cerr << "qolt: " << w << "\n";
    warnings += (warnings.empty() ? "" : " ") + w + ".";
  }
  qolt::page::set_status(warnings);
  // With ?record, each session's input as a script; the last one stays downloadable until the
  // next session starts.
  std::unique_ptr<qolt::TextRecorder> recording;
  for (;;) {
    int status = 0;
    try {
      qolt::PageServices services(options.joystick);
      qolt::RealtimeOptions host_options;
      host_options.mute = options.mute;
      host_options.joystick = options.joystick;
      qolt::PcConfig config;
      config.speed = options.speed;
      config.start_time_of_day = qolt::page::time_of_day();
      if (options.record) {
        qolt::set_hooked_recording(nullptr);
        recording = std::make_unique<qolt::TextRecorder>();
        recording->start(config.start_time_of_day, config.speed);
        host_options.recorder = recording.get();
        qolt::set_hooked_recording(recording.get());
      }
      qolt::RealtimeHost host(services, host_options);
      qolt::Session session(config, qolt::RealtimeHost::session_options());
      qolt::set_hooked_game(&session.game(), &host);
      status = host.run(session);
      if (recording) recording->end_session(session.now());
      qolt::set_hooked_game(nullptr, nullptr);
    } catch (const std::exception& e) {
      qolt::set_hooked_game(nullptr, nullptr);
      std::cerr << "qolt: " << e.what() << "\n";
      status = 1;
    }
    qolt::page::set_status(status == 0 ? "The game has ended. Press a key or click to play again."
                                       : "The game stopped with an error. Press a key or click to play again.");
    wait_for_attention();
    qolt::page::set_status("");
  }
}
