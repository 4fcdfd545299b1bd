// Rewinding and save states, after a minute and after an hour of play:
//  - one rewind step: the latest keyframe at or before a moment a tenth of a second further
//    back is restored and its input run again up to that moment (what the window does at every
//    step while the rewind key is held, before it shows the picture);
//  - saving the moment to a file (through a temporary file, renamed over the last one) and its
//    size; loading it again (read, checked, restored and run up to its moment).
// The play: the menu and game A, walking both ways, jumping and running, over and over (a game
// over goes back to the menu, and game A is chosen again), from a fixed sequence.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>
#include <unistd.h>
#include <vector>

#include "game/game.hpp"
#include "play_script.hpp"
#include "host/state_file.hpp"
#include "session/session.hpp"
#include "platform/errors.hpp"

namespace {

using qolt::Nanos;
constexpr Nanos second = qolt::MachineTime::second;

// A session of the script's play, keeping keyframes and input as the real-time host does.
struct PlayedSession {
  std::vector<qolt::ScriptEvent> events;
  std::unique_ptr<qolt::Session> session;
  qolt::Timeline& timeline() { return *session->timeline(); }
  Nanos end = 0;

  explicit PlayedSession(double seconds) : events(qolt::bench::play_for(seconds)) {
    qolt::SessionOptions o;
    o.keyframes = true;
    o.keyframe_interval = second;
    session = std::make_unique<qolt::Session>(qolt::PcConfig{}, o);
    for (const qolt::ScriptEvent& ev : events) {
      if (session->advance_to(ev.at) != qolt::Advance::reached) break;
      if (ev.kind == qolt::InputEvent::Kind::end) break;
      session->deliver(ev);
    }
    end = session->now();
  }
  // Goes back to the moment, as a rewind step does; returns the machine time run again.
  Nanos step_to(const qolt::SavedMoment& m) {
    session->go_to(m);
    return m.moment - m.keyframe->time();
  }
};

void BM_RewindStep(benchmark::State& state) {
  PlayedSession s(static_cast<double>(state.range(0)));
  if (s.events.empty() || s.timeline().empty()) {
    state.SkipWithError("no play");
    return;
  }
  Nanos rerun = 0;
  int k = 0;
  for (auto _ : state) {
    // Steps through the last five seconds, a tenth of a second at a time.
    const Nanos target = s.end - (1 + k++ % 50) * (second / 10);
    rerun += s.step_to(s.timeline().moment_at(target));
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["rerun_machine_ms"] = static_cast<double>(rerun) / 1e6 / n;
  state.counters["keyframes"] = static_cast<double>(s.timeline().keyframe_count());
  state.counters["history_min"] = static_cast<double>(s.end - s.timeline().earliest()) / 60e9;
  state.counters["ring_MiB"] = static_cast<double>(s.timeline().memory()) / (1 << 20);
}
BENCHMARK(BM_RewindStep)->Arg(60)->Arg(3600)->Unit(benchmark::kMicrosecond);

void BM_SaveState(benchmark::State& state) {
  PlayedSession s(static_cast<double>(state.range(0)));
  const qolt::SavedMoment m = s.timeline().moment_at(s.end);
  const std::string path = (std::filesystem::temp_directory_path() / ("qolt-bench-" + std::to_string(::getpid()) + ".qsave")).string();
  std::string error;
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string file = qolt::encode_state(m);
    bytes = file.size();
    if (!qolt::write_file_replacing(path, file, &error)) {
      state.SkipWithError(error.c_str());
      break;
    }
  }
  std::remove(path.c_str());
  state.counters["file_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_SaveState)->Arg(60)->Arg(3600)->Unit(benchmark::kMicrosecond);

void BM_LoadState(benchmark::State& state) {
  PlayedSession s(static_cast<double>(state.range(0)));
  const std::string path = (std::filesystem::temp_directory_path() / ("qolt-bench-" + std::to_string(::getpid()) + ".qsave")).string();
  std::string error;
  if (!qolt::write_state_file(path, s.timeline().moment_at(s.end), &error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  for (auto _ : state) {
    qolt::SavedMoment m;
    if (!qolt::read_state_file(path, m, &error)) {
      state.SkipWithError(error.c_str());
      break;
    }
    s.step_to(m);
  }
  std::remove(path.c_str());
}
BENCHMARK(BM_LoadState)->Arg(60)->Arg(3600)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
