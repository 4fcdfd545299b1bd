// Reads the command line, builds a host and the emulated PC on it, and runs the program.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "game/game.hpp"
#include "game/state_json.hpp"
#include "host/headless/headless_host.hpp"
#include "host/headless/script.hpp"
#include "host/headless/sprite_dump.hpp"
#include "host/recording.hpp"
#include "platform/errors.hpp"
#include "host/run_game.hpp"
#include "platform/pc.hpp"
#if QOLT_HAVE_SDL
#include "host/sdl/sdl_host.hpp"
#else
#include "host/window_program.hpp"
#endif

namespace {

constexpr const char* usage_text =
    "usage: qolt [--scale N] [--no-aspect] [--fullscreen] [--speed FACTOR] [--mute] [--no-joystick]\n"
    "            [--record FILE]\n"
    "       qolt --headless --script FILE [--trace FILE] [--audio FILE] [--start-time HH:MM:SS[.cc]]\n"
    "            [--speed FACTOR]\n"
    "       qolt --dump-sprites DIR\n"
    "       qolt --help\n";

constexpr const char* help_text =
    "QOLT - a single-screen arcade platform game.\n"
    "\n"
    "Window options:\n"
    "  --scale N          integer scale of the 320x200 picture (default 3)\n"
    "  --no-aspect        square pixels (default: stretched to 4:3 like a monitor of the day)\n"
    "  --fullscreen       start in full screen (F11 or Alt+Enter toggles)\n"
    "  --speed FACTOR     run the emulated PC FACTOR times as fast (default 1)\n"
    "  --mute             no sound (the timing stays the same)\n"
    "  --no-joystick      play without a joystick: neither gamepad nor keyboard stick\n"
    "  --record FILE      write every input of the session, with the machine time it took effect,\n"
    "                     as a script: qolt --headless --script FILE plays the session again\n"
    "\n"
    "Headless runner (virtual time, for tests and automation):\n"
    "  --headless --script FILE   run the script's timed events (key, joystick, button,\n"
    "                             screenshot, state, end; machine, a recording's first line)\n"
    "  --trace FILE               one JSON line of game state per world update\n"
    "  --audio FILE               the speaker's sound of the whole run as a WAV file\n"
    "  --start-time HH:MM:SS[.cc] the time of day the machine starts at (default 12:00:00)\n"
    "                             (a script with a 'machine' line sets it and the speed itself)\n"
    "\n"
    "  --dump-sprites DIR  write the game's 24 pictures as indexed PNG files and exit\n"
    "\n"
    "Controls (keyboard):\n"
    "  menu:     8 / 2 (or Up / Down) move the cursor, Space chooses\n"
    "  options:  8 / 2 move, 4 / 6 change the number, Space carries out\n"
    "  play:     Q quits to the menu; 4 / 6 steer in the air\n"
    "  keyboard stick (when no gamepad is used): arrow keys are the stick,\n"
    "            Left Ctrl or Z is button A (run), Left Alt or X is button B (jump)\n"
    "  window:   F11 or Alt+Enter toggles full screen; closing the window quits\n"
    "Gamepad: left stick or D-pad is the stick, A / Cross or the right shoulder jumps (button B),\n"
    "         X / Square runs (button A).\n";

struct Options {
  bool headless = false;
  std::string script, trace, audio, start_time, dump_dir, record;
  double speed = 1.0;
  bool speed_given = false;
  int scale = 3;
  bool aspect = true, fullscreen = false, mute = false, joystick = true;
};

int usage_error(const std::string& what) {
  std::cerr << "qolt: " << what << "\n" << usage_text;
  return 2;
}

bool parse_number(const std::string& text, double& out) {
  char* end = nullptr;
  out = std::strtod(text.c_str(), &end);
  return !text.empty() && end && *end == '\0';
}

// Returns -1 to go on, or an exit status.
int parse_options(int argc, char** argv, Options& o) {
  std::vector<std::string> args(argv + 1, argv + argc);
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) return false;
      out = args[++i];
      return true;
    };
    std::string v;
    if (a == "--help" || a == "-h") {
      std::cout << usage_text << "\n" << help_text;
      return 0;
    } else if (a == "--headless") {
      o.headless = true;
    } else if (a == "--script") {
      if (!value(o.script)) return usage_error("--script needs a file");
    } else if (a == "--trace") {
      if (!value(o.trace)) return usage_error("--trace needs a file");
    } else if (a == "--audio") {
      if (!value(o.audio)) return usage_error("--audio needs a file");
    } else if (a == "--start-time") {
      if (!value(o.start_time)) return usage_error("--start-time needs HH:MM:SS[.cc]");
    } else if (a == "--dump-sprites") {
      if (!value(o.dump_dir)) return usage_error("--dump-sprites needs a folder");
    } else if (a == "--speed") {
      if (!value(v) || !qolt::parse_speed(v, o.speed))
        return usage_error("--speed needs a factor from " + qolt::speed_range_text());
      o.speed_given = true;
    } else if (a == "--record") {
      if (!value(o.record) || o.record.empty()) return usage_error("--record needs a file");
    } else if (a == "--scale") {
      double s = 0;
      if (!value(v) || !parse_number(v, s) || s != static_cast<int>(s) || s < 1 || s > 16)
        return usage_error("--scale needs a whole number from 1 to 16");
      o.scale = static_cast<int>(s);
    } else if (a == "--no-aspect") {
      o.aspect = false;
    } else if (a == "--fullscreen") {
      o.fullscreen = true;
    } else if (a == "--mute") {
      o.mute = true;
    } else if (a == "--no-joystick") {
      o.joystick = false;
    } else {
      return usage_error("unknown option '" + a + "'");
    }
  }
  if (!o.headless && (!o.script.empty() || !o.trace.empty() || !o.audio.empty() || !o.start_time.empty()))
    return usage_error("--script, --trace, --audio and --start-time go with --headless");
  if (o.headless && o.script.empty()) return usage_error("--headless needs --script FILE");
  if (o.headless && !o.record.empty()) return usage_error("--record goes with the window (a headless run is its script)");
  return -1;
}


int run_headless(const Options& o) {
  std::ifstream in(o.script, std::ios::binary);
  if (!in) {
    std::cerr << "qolt: cannot read script " << o.script << "\n";
    return 2;
  }
  std::stringstream text;
  text << in.rdbuf();
  qolt::HeadlessOptions ho;
  qolt::ScriptError error;
  if (!qolt::parse_script(text.str(), ho.events, error)) {
    std::cerr << error.message() << "\n";
    return 2;
  }
  qolt::PcConfig config;
  config.speed = o.speed;
  if (!o.start_time.empty() && !qolt::parse_time_of_day(o.start_time, config.start_time_of_day))
    return usage_error("--start-time needs HH:MM:SS[.cc], not '" + o.start_time + "'");
  if (!ho.events.empty() && ho.events.front().is(qolt::ScriptEvent::Command::machine)) {
    // A recording: the machine is the one the session ran on, so that it replays exactly.
    if (!o.start_time.empty() || o.speed_given) {
      std::cerr << "qolt: " << o.script
                << " sets the start time and the speed itself (its 'machine' line); leave out --start-time and --speed\n";
      return 2;
    }
    config.start_time_of_day = ho.events.front().start_time_of_day;
    config.speed = ho.events.front().speed;
  }
  ho.trace_path = o.trace;
  ho.audio_path = o.audio;
  qolt::HeadlessHost host(std::move(ho));
  std::string out_error;
  if (!host.open_outputs(&out_error)) {
    std::cerr << "qolt: " << out_error << "\n";
    return 2;
  }
  qolt::Pc pc(host, config);
  qolt::Game game(pc);
  host.set_state_writer([&game](std::string& out, bool with_text) { qolt::append_state_json(out, game, with_text); });
  int status = qolt::run_game(pc, game);
  if (!host.finish(pc.time().now(), &out_error)) {
    std::cerr << "qolt: " << out_error << "\n";
    return status == 0 ? 2 : status;
  }
  if (!host.output_error().empty()) {
    std::cerr << "qolt: " << host.output_error() << "\n";
    return status == 0 ? 2 : status;
  }
  return status;
}

// The window program runs the window itself; `qolt` hands it over (a headless run then loads
// none of the window's libraries).
int run_window(const Options& o, char** argv) {
#if QOLT_HAVE_SDL
  (void)argv;
  qolt::SdlOptions so;
  so.scale = o.scale;
  so.aspect = o.aspect;
  so.fullscreen = o.fullscreen;
  so.mute = o.mute;
  so.joystick = o.joystick;
  std::string error;
  // The recording's file is made before the window opens, so that a bad name is told at once.
  qolt::FileRecorder recorder;
  if (!o.record.empty()) {
    if (!recorder.open(o.record, &error)) {
      std::cerr << "qolt: " << error << "\n";
      return 2;
    }
    so.recorder = &recorder;
  }
  std::unique_ptr<qolt::Host> host = qolt::make_sdl_host(so, &error);
  if (!host) {
    std::cerr << "qolt: " << error << "\n";
    if (!o.record.empty()) recorder.discard();
    return 1;
  }
  qolt::PcConfig config;
  config.speed = o.speed;
  config.start_time_of_day = qolt::real_time_of_day();
  if (!o.record.empty()) recorder.start(config.start_time_of_day, config.speed);
  qolt::Pc pc(*host, config);
  qolt::Game game(pc);
  const int status = qolt::run_game(pc, game);
  if (!o.record.empty() && !recorder.finish(pc.time().now(), &error)) {
    std::cerr << "qolt: " << error << "\n";
    return status == 0 ? 2 : status;
  }
  return status;
#else
  (void)o;
  return qolt::hand_over_to_window(argv);
#endif
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (int status = parse_options(argc, argv, o); status >= 0) return status;
  if (!o.dump_dir.empty()) {
    std::string error;
    if (!qolt::dump_sprites(o.dump_dir, &error)) {
      std::cerr << "qolt: " << error << "\n";
      return 2;
    }
    return 0;
  }
  return o.headless ? run_headless(o) : run_window(o, argv);
}
