/*
 * Plays the program again and again, each time on a new host, PC and game, until the asked virtual
 * hours are used up or a run fails. run_soak carries the elapsed time, the clock and the Totals
 * from one run to the next. play_run makes up a run's seed, lets the program go until an exception
 * ends it, and turns that exception into a RunResult. A failing run is played a second time for
 * its script if it was not already being recorded.
 */
#include "soak/soak_driver.hpp"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>

#include "game/game.hpp"
#include "session/input_event.hpp"
#include "host/recording.hpp"
#include "host/script_words.hpp"
#include "platform/errors.hpp"
#include "platform/pc.hpp"
#include "soak/rng.hpp"
#include "soak/soak_host.hpp"

namespace qolt::soak {

namespace {

constexpr Nanos sec = 1'000'000'000;

// A run's clock at start-up as `--start-time` takes it, "HH:MM:SS.cc": runs start on a whole
// hundredth, so the nanoseconds past the hundredths are always zero.
std::string start_time_text(Nanos time_of_day) { return time_of_day_text(time_of_day).substr(0, 11); }

// An empty failure means nothing wrong was found. A cut run is not a failure: it just used up the
// remaining time.
struct RunResult {
  Nanos length = 0;
  bool ended_at_quit_screen = false;
  bool cut = false;  // the soak's hours ran out in this run
  std::string failure;
};

// Depends on nothing but the soak's seed and the run's number, so any run can be played again
// without those before it. Run 0 multiplies to 0 and starts from the seed itself.
std::uint64_t run_seed(std::uint64_t seed, std::uint64_t run) {
  Rng r(seed ^ (run * 0xd1b54a32d192ed03ULL));
  r.next();
  return r.next();
}

// One run of the program, from start-up to its end (or to the soak's end).
RunResult play_run(std::uint64_t seed, std::uint64_t run, Nanos tod, Nanos time_up, Nanos checkpoint, Totals& totals,
                   ScriptRecorder* recording, std::uint64_t* run_hash, std::uint64_t* run_updates) {
  RunResult r;
  SoakHost host(run_seed(seed, run), time_up, checkpoint, totals, recording);
  auto pc = std::make_unique<Pc>(host, PcConfig{tod, 1.0});
  auto game = std::make_unique<Game>(*pc);
  host.attach(*game);
  const auto where = [&] {
    return " in run " + std::to_string(run) + " at " + seconds_text(pc->time().now()) + " s (" +
           place_name(host.place()) + ", clock started at " + start_time_text(tod) + ")";
  };
  try {
    run_program(*game);
  } catch (const ProgramEnd& end) {
    const Screen& screen = pc->screen();
    const auto lines = screen.text_lines();
    // The size is tested before lines[8], the ninth line, is read.
    const bool quit_screen = screen.mode() == ScreenMode::text && screen.text_columns() == 80 && lines.size() >= 9 &&
                             lines[8].find("PRESS ANY KEY") != std::string::npos;
    if (end.status != 0) r.failure = "the program ended with status " + std::to_string(end.status) + where();
    else if (!quit_screen) r.failure = "the program ended away from the quit screen" + where();
    else r.ended_at_quit_screen = true;
  } catch (const TimeUp&) {
    r.cut = true;
  } catch (const Stuck& s) {
    r.failure = s.what + where();
  } catch (const IllegalFunctionCall& e) {
    r.failure = std::string("error stop \"") + e.what() + "\"" + where();
  } catch (const Transfer& t) {
    r.failure = std::string("a transfer to ") + routine_name(t.to) + " escaped the dispatcher" + where();
  } catch (const std::exception& e) {
    r.failure = std::string("exception: ") + e.what() + where();
  } catch (...) {
    r.failure = "an unknown exception" + where();
  }
  r.length = pc->time().now();
  if (recording) {
    // The headless runner ends after its last event: end where this run ended. (The script
    // has no `machine` line: it is replayed with --start-time.)
    InputEvent end = InputEvent::session_end();
    // After the quit screen the end goes one second past the later of the run's end and its last
    // event, so it never precedes an input: 100 s and 100.5 s give 101.5 s. Any other run ends
    // exactly at its length.
    end.at = r.ended_at_quit_screen ? std::max(r.length, host.last_event_time()) + sec : r.length;
    recording->record(end);
  }
  if (run_hash) *run_hash = host.run_hash();
  if (run_updates) *run_updates = host.run_updates();
  // Two independent counts of the same updates must agree; runs that were cut or have already
  // failed are not compared.
  if (r.failure.empty() && !r.cut && game->world_updates != host.run_updates()) {
    r.failure = "the world update count and the trace points disagree" + where();
  }
  return r;
}

}  // namespace

SoakReport run_soak(const SoakOptions& o) {
  SoakReport report;
  Totals totals;
  const Nanos total = static_cast<Nanos>(o.hours * 3600.0 * 1e9);
  // INT64_MAX stands for no checkpoint, and likewise for no progress lines.
  const Nanos checkpoint = o.checkpoint_hours > 0 ? static_cast<Nanos>(o.checkpoint_hours * 3600.0 * 1e9) : INT64_MAX;
  const Nanos progress = o.progress_hours > 0 ? static_cast<Nanos>(o.progress_hours * 3600.0 * 1e9) : INT64_MAX;
  Nanos next_progress = progress;
  Nanos elapsed = 0;
  // Runs start on a whole hundredth of a second, so that the headless runner's --start-time
  // can replay any of them.
  Nanos tod = (o.start_time_of_day % MachineTime::day) / 10'000'000 * 10'000'000;
  for (std::uint64_t run = 0; elapsed < total; ++run) {
    const bool record = o.record_run >= 0 && static_cast<std::uint64_t>(o.record_run) == run;
    TextRecorder script;
    std::uint64_t run_hash = 0, run_updates = 0;
    // The host counts from its run's start, so the mark is made relative: a checkpoint at 2 h with
    // 1.5 h elapsed is 0.5 h into this run.
    const Nanos cp = checkpoint == INT64_MAX ? INT64_MAX : checkpoint - elapsed;
    const RunResult r = play_run(o.seed, run, tod, total - elapsed, totals.checkpoint_taken ? INT64_MAX : cp, totals,
                                 record ? &script : nullptr, &run_hash, &run_updates);
    ++report.runs;
    if (r.ended_at_quit_screen) ++totals.coverage.quit_screens;
    // A run from 23:30 lasting one hour reaches 24:30, which divides to one midnight.
    totals.coverage.midnights += static_cast<std::uint64_t>((tod + r.length) / MachineTime::day);
    if (record || !r.failure.empty()) {
      report.recorded_run = static_cast<long long>(run);
      report.recorded_start_time = start_time_text(tod);
      if (record) {
        report.recorded_script = script.text();
        report.recorded_trace_hash = run_hash;
        report.recorded_world_updates = run_updates;
      }
    }
    if (!r.failure.empty()) {
      report.ok = false;
      report.failure = r.failure;
      if (!record) {
        // Play the failing run once more, keeping its script this time (it fails the same way).
        Totals again;
        // The replay gets Totals of its own, or its updates and hashes would be added to the
        // report twice.
        TextRecorder replay;
        play_run(o.seed, run, tod, total - elapsed, INT64_MAX, again, &replay, &report.recorded_trace_hash,
                 &report.recorded_world_updates);
        report.recorded_script = replay.text();
      }
      elapsed += r.length;
      break;
    }
    elapsed += r.length;
    // The clock goes on from the last run's end, wrapped at midnight and rounded down:
    // 24:00:05.123 becomes 00:00:05.12.
    tod = (tod + r.length) % MachineTime::day / 10'000'000 * 10'000'000;
    // One long run can pass several marks, and each gets its line.
    while (elapsed >= next_progress) {
      std::fprintf(stderr, "soak: %.1f virtual hours, %" PRIu64 " runs, %" PRIu64 " world updates\n",
                   static_cast<double>(next_progress) / 3.6e12, report.runs, totals.world_updates);
      next_progress += progress;
    }
  }
  report.virtual_hours = static_cast<double>(elapsed) / 3.6e12;
  report.world_updates = totals.world_updates;
  report.trace_hash = totals.trace_hash;
  report.sound_hash = totals.sound_hash;
  report.coverage = totals.coverage;
  report.checkpoint_taken = totals.checkpoint_taken;
  report.checkpoint_hash = totals.checkpoint_hash;
  report.checkpoint_world_updates = totals.checkpoint_world_updates;
  return report;
}

}  // namespace qolt::soak
