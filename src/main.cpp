// Reads the command line, builds a host and the emulated PC on it, and runs the program.
#include <CLI/CLI.hpp>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <system_error>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/game.hpp"
#include "game/state_json.hpp"
#include "host/headless/headless_runner.hpp"
#include "host/headless/output_names.hpp"
#include "host/headless/script.hpp"
#include "host/headless/sprite_dump.hpp"
#include "host/headless/stop_signals.hpp"
#include "host/recording.hpp"
#include "host/settings.hpp"
#include "host/state_file.hpp"
#include "platform/errors.hpp"
#include "platform/pc.hpp"
#if QOLT_HAVE_SDL
#include "host/sdl/sdl_host.hpp"
#else
#include "host/window_program.hpp"
#endif

#ifndef QOLT_VERSION
#error "the build passes the program's version as QOLT_VERSION"
#endif

namespace {

// Printed by the help and after each command line error, so a new option has to be added here too.
constexpr const char* usage_text =
    "usage: qolt [--scale N] [--no-aspect] [--fullscreen] [--speed FACTOR] [--mute] [--volume N]\n"
    "            [--no-joystick] [--record FILE] [--capture-dir DIR] [--config FILE]\n"
    "       qolt --headless --script FILE [--trace FILE] [--audio FILE] [--start-time HH:MM:SS[.f]]\n"
    "            [--speed FACTOR] [--load FILE]\n"
    "       qolt --dump-sprites DIR\n"
    "       qolt --help | --version\n";

constexpr const char* controls_text =
    "Controls (keyboard):\n"
    "  menu:     Up / Down (or 8 / 2) move the cursor, Space chooses\n"
    "  options:  Up / Down move, 4 / 6 change the number, Space carries out\n"
    "  play:     Left / Right walk, X or Left Alt jumps, Z or Left Ctrl with Left / Right runs,\n"
    "            4 / 6 steer in the air, Q quits to the menu\n"
    "  anywhere: P or Pause pauses (any key goes on), F12 saves a picture, F6 sound off and on,\n"
    "            F7 / F8 quieter / louder, F11 or Alt+Enter full screen; closing the window quits\n"
    "  rewind:   hold Backspace to run the game backwards, let go to play on from there;\n"
    "            F5 saves the moment, F9 goes back to it ($XDG_DATA_HOME/qolt/quick.qsave)\n"
    "  A tap of a button always counts: the joystick's button stays down long enough for the game.\n"
    "Gamepad: left stick is the stick, the D-pad walks and steps the menu, A / Cross or the right\n"
    "         shoulder jumps (button B), X / Square runs (button A), the left shoulder rewinds.\n"
    "\n"
    "Settings ($XDG_CONFIG_HOME/qolt/qolt.conf, or --config FILE; options win over it), name = value:\n";

// Empty strings and empty optionals mean "not given". That holds for the names because the `named`
// check refuses an empty one on the command line.
struct Options {
  bool headless = false;
  std::string script, trace, audio, dump_dir, record, capture_dir, config, load;
  std::optional<qolt::Nanos> start_time;
  std::optional<double> speed;
  // Given on the command line, they win over the settings file.
  std::optional<int> scale, volume;
  std::optional<bool> aspect, fullscreen, joystick;
  // Needs no optional: the settings file has no say in it.
  bool mute = false;
};

// The help's usage lines are the program's three modes; each option's line shows only its
// value's name (which options go together is said by the groups and by the refusals).
class Help : public CLI::Formatter {
 public:
  // Replaces the usage line CLI11 would build itself, since one line cannot show three modes.
  std::string make_usage(const CLI::App*, std::string) const override { return std::string(usage_text) + "\n"; }
  std::string make_option_opts(const CLI::Option* opt) const override {
    return opt->get_type_name().empty() ? std::string() : " " + opt->get_type_name();
  }
};

// CLI11 lets this out of parse() as a ParseError, so it ends in usage_error like its own refusals.
[[noreturn]] void bad_value(const std::string& what) { throw CLI::ValidationError(what); }

// A file or folder name: not empty.
const CLI::Validator named(
    [](std::string& name) { return name.empty() ? std::string("needs a name, not an empty one") : std::string(); }, "");

// The command line: every option with its group. Options that belong to one mode go into
// that mode's list, which makes them refused with the others (add a new one the same way).
void add_options(CLI::App& app, Options& o) {
  const char* window = "Window";
  const char* both = "Window and headless runner";
  const char* runner = "Headless runner (virtual time, for tests and automation)";
  const char* other = "Other";
  app.set_help_flag();  // made again last, so that the groups show in this order

  std::vector<CLI::Option*> window_only = {
      app.add_option_function<std::string>("--scale", [&o](const std::string& v) {
           // The callbacks fill `o` while the command line is parsed, so `o` must live until then.
           double n = 0;
           // The search for a point refuses "3.0" as well, although its value is whole. The range
           // check comes before the cast to int.
           if (!qolt::parse_plain_decimal(v, n) || v.find('.') != std::string::npos || n < 1 || n > 16)
             bad_value("--scale needs a whole number from 1 to 16, not " + qolt::quoted_word(v));
           o.scale = static_cast<int>(n);
         }, "integer scale of the 320x200 picture (default 3)")->type_name("N"),
      app.add_flag("--no-aspect", [&o](std::int64_t) { o.aspect = false; },
                   "square pixels (default: stretched to 4:3 like a monitor of the day)"),
      app.add_flag("--fullscreen", [&o](std::int64_t) { o.fullscreen = true; },
                   "start in full screen (F11 or Alt+Enter toggles)"),
      app.add_flag("--mute", o.mute, "no sound (the timing stays the same)"),
      app.add_option_function<std::string>("--volume", [&o](const std::string& v) {
           double n = 0;
           // Unlike the scale, 0 is a valid level here.
           if (!qolt::parse_plain_decimal(v, n) || v.find('.') != std::string::npos || n < 0 || n > qolt::max_volume)
             bad_value("--volume needs a whole number from 0 to 100, not " + qolt::quoted_word(v));
           o.volume = static_cast<int>(n);
         }, "the speaker's level, 0..100 (default 70; F6 / F7 / F8 change it)")->type_name("N"),
      app.add_option("--capture-dir", o.capture_dir, "where F12 saves pictures (default: the pictures folder's qolt)")
          ->type_name("DIR")->check(named),
      app.add_option("--config", o.config, "the settings file (default $XDG_CONFIG_HOME/qolt/qolt.conf)")
          ->type_name("FILE")->check(named),
      app.add_flag("--no-joystick", [&o](std::int64_t) { o.joystick = false; },
                   "play without a joystick: neither gamepad nor keyboard stick"),
      app.add_option("--record", o.record, "write every input of the session, with the machine time it took\n"
                                           "effect, as a script: qolt --headless --script FILE plays it again")
          ->type_name("FILE")->check(named),
  };
  // Belongs to neither list, as both the window and the headless runner take it; dumping the
  // sprites is the one mode that refuses it.
  CLI::Option* speed = app.add_option_function<std::string>("--speed", [&o](const std::string& v) {
                            double factor = 0;
                            if (!qolt::parse_speed(v, factor))
                              bad_value("--speed needs a factor from " + qolt::speed_range_text() + ", not " + qolt::quoted_word(v));
                            o.speed = factor;
                          }, "run the emulated PC FACTOR times as fast, 0.01..1000 (default 1)")->type_name("FACTOR")->group(both);
  CLI::Option* headless = app.add_flag("--headless", o.headless, "run a script in virtual time, without a window");
  CLI::Option* script = app.add_option("--script", o.script, "the script's timed events (key, joystick, button, screenshot,\n"
                                                              "state, save, end; machine and from, a recording's first lines)")
                            ->type_name("FILE")->check(named);
  std::vector<CLI::Option*> headless_only = {
      headless,
      script,
      app.add_option("--trace", o.trace, "one JSON line of game state per world update")->type_name("FILE")->check(named),
      app.add_option("--audio", o.audio, "the speaker's sound of the whole run as a WAV file")->type_name("FILE")->check(named),
      app.add_option("--load", o.load, "start the run from a save state (F5 in the window, or a 'save'\n"
                                       "line); the script's events up to its moment are skipped")
          ->type_name("FILE")->check(named),
      app.add_option_function<std::string>("--start-time", [&o](const std::string& v) {
           qolt::Nanos t = 0;
           // `t` is stored after the check, so a refused time never reaches the options.
           if (!qolt::parse_time_of_day(v, t))
             bad_value("--start-time needs a time of day HH:MM:SS or HH:MM:SS.f with 1 to 9 decimals, not " + qolt::quoted_word(v));
           o.start_time = t;
         }, "the time of day the machine starts at (default 12:00:00; a script\n"
            "with a 'machine' line sets it and the speed itself)")->type_name("HH:MM:SS[.f]"),
  };
  CLI::Option* dump = app.add_option("--dump-sprites", o.dump_dir, "write the game's 24 pictures as indexed PNG files and exit")
                          ->type_name("DIR")->check(named)->group(other);
  app.set_help_flag("-h,--help", "print this help and exit")->group(other);
  app.set_version_flag("--version", std::string("qolt ") + QOLT_VERSION, "print the name and version and exit")->group(other);

  // CLI11 makes an exclusion hold both ways, so --scale with --headless is refused in either
  // order. The sprite dump is shut off from both lists.
  for (CLI::Option* opt : window_only) opt->group(window)->excludes(headless)->excludes(dump);
  for (CLI::Option* opt : headless_only) opt->group(runner)->excludes(dump);
  for (CLI::Option* opt : headless_only) {
    // --headless is in the list for its group and its exclusion, but must not be made to need
    // itself.
    if (opt != headless) opt->needs(headless);
  }
  // Together with the loop above this ties the two: --script needs --headless, and --headless
  // needs --script.
  headless->needs(script);
  speed->excludes(dump);
}

// Status 2 stands for a command line, input or output that the program refuses.
int usage_error(const std::string& what) {
  std::cerr << "qolt: " << what << "\n" << usage_text;
  return 2;
}

// Returns -1 to go on, or an exit status.
int parse_options(int argc, char** argv, Options& o) {
  CLI::App app("QOLT - a single-screen arcade platform game.", "qolt");
  // Set before the column width, which is a property of the formatter in use at that moment.
  app.formatter(std::make_shared<Help>());
  app.footer(std::string(controls_text) + qolt::settings_help);
  app.get_formatter()->column_width(30);
  add_options(app, o);
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    std::cout << app.help();
    return 0;
  } catch (const CLI::CallForVersion&) {
    std::cout << app.version() << "\n";
    return 0;
  } catch (const CLI::ParseError& e) {
    return usage_error(e.what());
  }
  return -1;
}

// Settles the script, then the machine and its starting point, then the file names, and opens the
// outputs after all of that. A refusal by one of the earlier checks thus comes before open_outputs
// has been called. Refusals return 2; otherwise the run's own status counts.
int run_headless(const Options& o) {
  std::string text, error;
  if (!qolt::read_script_file(o.script, text, &error)) {
    std::cerr << "qolt: " << error << "\n";
    return 2;
  }
  qolt::HeadlessOptions ho;
  qolt::ScriptError script_error;
  if (!qolt::parse_script(text, ho.events, script_error)) {
    std::cerr << script_error.message() << "\n";
    return 2;
  }
  text = std::string();  // the events are all that is needed from here on
  qolt::PcConfig config;
  // Values for a plain script; a save state or a 'machine' line further down replaces them.
  config.speed = o.speed.value_or(1.0);
  if (o.start_time) config.start_time_of_day = *o.start_time;
  // A save state to start from: --load, or a recording's 'from' line (a name relative to the
  // recording's folder).
  std::string load = o.load;
  for (const qolt::ScriptEvent& ev : ho.events) {
    if (!ev.is(qolt::ScriptEvent::Command::from)) continue;
    // Also true at a second 'from' line, since the first one has filled `load` by then.
    if (!load.empty()) {
      std::cerr << "qolt: " << qolt::printable_name(o.script) << " starts from a save state itself (its 'from' line); leave out --load\n";
      return 2;
    }
    const std::filesystem::path from(ev.file);
    // For the script "runs/a.txt", a line naming "a.qsave" loads "runs/a.qsave", wherever the
    // program was started. A name given with --load is used as it stands.
    load = from.is_absolute() ? ev.file : (std::filesystem::path(o.script).parent_path() / from).string();
  }
  if (!load.empty()) {
    if (!qolt::read_state_file(load, ho.start, &error)) {
      std::cerr << "qolt: " << error << "\n";
      return 2;
    }
    // The state was made on a machine with a given speed and start time, so options for them would
    // contradict it.
    if (o.start_time || o.speed) {
      std::cerr << "qolt: the save state " << qolt::printable_name(load)
                << " sets the start time and the speed itself; leave out --start-time and --speed\n";
      return 2;
    }
    // The machine has to be the one the keyframe was taken on, or the session would not continue
    // the one that was saved.
    config = ho.start.keyframe->pc.config;
    // A 'machine' line counts when it is the first event. The speeds are compared exactly on
    // purpose: a script that belongs to this state carries the very same value.
    if (!ho.events.empty() && ho.events.front().is(qolt::ScriptEvent::Command::machine) &&
        (ho.events.front().start_time_of_day != config.start_time_of_day || ho.events.front().speed != config.speed)) {
      std::cerr << "qolt: the 'machine' line of " << qolt::printable_name(o.script) << " is not the machine of the save state "
                << qolt::printable_name(load) << "\n";
      return 2;
    }
  } else if (!ho.events.empty() && ho.events.front().is(qolt::ScriptEvent::Command::machine)) {
    // A recording: the machine is the one the session ran on, so that it replays exactly.
    if (o.start_time || o.speed) {
      // The options are refused even when they name the same values as the line.
      std::cerr << "qolt: " << qolt::printable_name(o.script)
                << " sets the start time and the speed itself (its 'machine' line); leave out --start-time and --speed\n";
      return 2;
    }
    config.start_time_of_day = ho.events.front().start_time_of_day;
    config.speed = ho.events.front().speed;
  }
  // Inputs and outputs are looked at together with the files the script's events name. Names that
  // were not given go in as empty strings.
  if (!qolt::check_output_names({o.script, o.trace, o.audio, load}, ho.events, &error)) {
    std::cerr << "qolt: " << error << "\n";
    return 2;
  }
  ho.trace_path = o.trace;
  ho.audio_path = o.audio;
  // Set up before the outputs are opened and the run begins, so the runner has the request at hand
  // throughout.
  ho.stop_request = qolt::watch_stop_signals();
  // Progress is for a person at a terminal; output sent to a file or a pipe stays free of it.
  ho.show_progress = ::isatty(STDERR_FILENO) == 1;
  // `ho` is moved from here on and must not be read again; `config` is a copy of its own.
  qolt::HeadlessRunner runner(std::move(ho));
  if (!runner.open_outputs(&error)) {
    std::cerr << "qolt: " << error << "\n";
    return 2;
  }
  const std::unique_ptr<qolt::Session> session = runner.make_session(config);
  const int status = runner.run(*session);
  // Whatever stopped the run, the trace and the sound of what was played are written whole.
  const bool finished = runner.finish(session->now(), &error);
  // An error while writing and an error while finishing are separate, and both are told.
  if (!runner.output_error().empty()) std::cerr << "qolt: " << runner.output_error() << "\n";
  if (!finished) std::cerr << "qolt: " << error << "\n";
  // A failed output turns success into 2, but a run that had already failed with another status,
  // say 1, keeps it.
  if (!finished || !runner.output_error().empty()) return status == 0 || status == 2 ? 2 : status;
  return status;
}

#if QOLT_HAVE_SDL
// The settings file, when there is one: its bad lines are told and keep their defaults, and a
// file that cannot be read is told (when named) and passed over; it never stops the game.
qolt::Settings read_settings_file(const Options& o) {
  qolt::Settings settings;
  const std::string path = o.config.empty() ? qolt::default_settings_path() : o.config;
  // With neither --config nor a default place there is nothing to read.
  if (path.empty()) return settings;
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  if (ec || !std::filesystem::exists(status)) {
    // A missing file is worth a message when the user named it; at the default place it is the
    // normal case.
    if (!o.config.empty()) std::cerr << "qolt: cannot read the settings " << path << ": no such file; using the defaults\n";
    return settings;
  }
  constexpr std::uintmax_t limit = 1 << 20;
  // The size is asked for a regular file alone, and `ec` is tested last because that call sets it.
  // A file of exactly 1048576 bytes still passes.
  if (!std::filesystem::is_regular_file(status) || std::filesystem::file_size(path, ec) > limit || ec) {
    std::cerr << "qolt: cannot read the settings " << path << ": not a regular file of at most 1 MiB; using the defaults\n";
    return settings;
  }
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  // True for a file that exists but could not be opened. An empty file sets the fail bit on
  // `text`, not on `in`, and passes as empty settings.
  if (!in && !in.eof()) {
    std::cerr << "qolt: cannot read the settings " << path << "; using the defaults\n";
    return settings;
  }
  std::vector<std::string> warnings;
  // Starts from the defaults in `settings` and gathers the complaints, so that one bad line does
  // not hide the next.
  qolt::read_settings(text.str(), path, settings, warnings);
  for (const std::string& w : warnings) std::cerr << "qolt: " << w << "\n";
  return settings;
}
#endif

// The window program runs the window itself; `qolt` hands it over (a headless run then loads
// none of the window's libraries).
int run_window(const Options& o, char** argv) {
#if QOLT_HAVE_SDL
  (void)argv;
  const qolt::Settings settings = read_settings_file(o);
  qolt::SdlOptions so;
  // Each value comes from the command line, else the file, else the default the file was read
  // over. With --scale 4 and a scale of 2 in the file, the window gets 4.
  so.scale = o.scale.value_or(settings.scale);
  so.aspect = o.aspect.value_or(settings.aspect);
  so.fullscreen = o.fullscreen.value_or(settings.fullscreen);
  so.mute = o.mute;
  so.volume = o.volume.value_or(settings.volume);
  so.joystick = o.joystick.value_or(settings.joystick);
  so.keys = settings.keys;
  so.capture_dir = o.capture_dir;
  std::string error;
  // The recording's file is opened before the window opens, so that a bad name is told at once;
  // a file that is there keeps what it holds until the session begins.
  qolt::FileRecorder recorder;
  if (!o.record.empty()) {
    // Opening is the first of three steps: begin() follows once the machine is known, finish()
    // after the run. Each way out before the run calls discard() instead.
    if (!recorder.open(o.record, &error)) {
      std::cerr << "qolt: " << error << "\n";
      return 2;
    }
    // The host gets a pointer, so the recorder is declared before it and outlives it.
    so.recorder = &recorder;
  }
  std::unique_ptr<qolt::WindowHost> host = qolt::make_sdl_host(so, &error);
  if (!host) {
    std::cerr << "qolt: " << error << "\n";
    if (!o.record.empty()) recorder.discard();
    // Status 1 tells a window that could not be made from the refusals, which give 2.
    return 1;
  }
  qolt::PcConfig config;
  config.speed = o.speed.value_or(1.0);
  // Read after the window is there, so the time spent opening it does not make the PC's clock
  // late.
  config.start_time_of_day = qolt::real_time_of_day();
  // The recording gets the same start time and speed as the session made below; a replay depends
  // on the two agreeing.
  if (!o.record.empty() && !recorder.begin(config.start_time_of_day, config.speed, &error)) {
    std::cerr << "qolt: " << error << "\n";
    recorder.discard();
    return 2;
  }
  qolt::Session session(config, qolt::RealtimeHost::session_options());
  const int status = host->run(session);
  // The end is written at the session's last machine time, so a replay lasts as long as the play
  // did.
  if (!o.record.empty() && !recorder.finish(session.now(), &error)) {
    std::cerr << "qolt: " << error << "\n";
    // A failure of the run itself outweighs the one of the recording.
    return status == 0 ? 2 : status;
  }
  return status;
#else
  (void)o;
  // The arguments go on as they came. parse_options has already accepted them, so a bad command
  // line is refused before the window program is involved.
  return qolt::hand_over_to_window(argv);
#endif
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  // Help and version end here with 0, a refused command line with 2; -1 goes on.
  if (int status = parse_options(argc, argv, o); status >= 0) return status;
  // Comes before the choice between window and headless run, since a dump needs neither a session
  // nor a host.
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
