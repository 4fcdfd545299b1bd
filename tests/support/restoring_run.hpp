#pragma once
// A whole program run in a session on a script's input, its trace kept line by line; optionally
// taken back, each time a new keyframe comes, to the keyframe before it and run on from there
// with the input the timeline logged. The lines of the stretch run again must be the ones the
// run made the first time, and a run restored so at every keyframe must end on the trace,
// screen, state and sound of the run left alone.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "game/game.hpp"
#include "game/state_json.hpp"
#include "host/headless/script.hpp"
#include "session/session.hpp"

namespace qolt::testing {

struct RestoringRunResult {
  std::vector<std::string> trace;  // one state line per world update, in order
  std::string final_state;         // the state with its text rows at the end
  std::vector<std::uint8_t> final_pixels;
  std::vector<SoundEntry> sound;  // every entry the speaker got
  std::uint64_t restores = 0;
  std::uint64_t replayed_lines = 0;
  std::uint64_t replay_mismatches = 0;  // lines run again that differ from the first time
  Nanos end = 0;
  int status = -1;
};

class TraceKeeper final : public TracePointObserver {
 public:
  RestoringRunResult result;
  std::size_t replay_line = 0;

  bool at_trace_point(const Game& game) override {
    std::string line;
    append_state_json(line, game, false);
    result.trace.push_back(std::move(line));
    return true;
  }
  void at_replayed_trace_point(const Game& game) override {
    std::string line;
    append_state_json(line, game, false);
    ++result.replayed_lines;
    if (replay_line >= result.trace.size() || result.trace[replay_line] != line) ++result.replay_mismatches;
    ++replay_line;
  }
};

// Runs the script's input on a fresh session; with `restore`, with keyframes taken `interval`
// apart, going back at each new one to the one before it.
inline RestoringRunResult run_restoring(const std::vector<ScriptEvent>& events, PcConfig config, bool restore,
                                        Nanos interval = MachineTime::second / 5) {
  SessionOptions options;
  options.keyframes = restore;
  options.keyframe_interval = interval;
  Session s(config, options);
  TraceKeeper keeper;
  s.set_trace_observer(&keeper);
  RestoringRunResult& r = keeper.result;
  std::size_t next = 0, restored_count = 0;
  for (;;) {
    for (const SoundEntry& e : s.take_sound()) r.sound.push_back(e);
    const Nanos now = s.now();
    if (restore && s.timeline()->keyframe_count() >= 2 && s.timeline()->keyframe_count() != restored_count) {
      restored_count = s.timeline()->keyframe_count();
      const SavedMoment back = s.timeline()->moment_at(now, 1);
      ++r.restores;
      keeper.replay_line = back.keyframe->world_updates;
      s.go_to(back);
      s.take_sound();  // what still sounds there was heard the first time
      continue;
    }
    bool ended = false;
    while (next < events.size() && events[next].at <= now) {
      const ScriptEvent& ev = events[next++];
      if (!ev.is(ScriptEvent::Command::input)) continue;
      if (ev.kind == InputEvent::Kind::end) {
        ended = true;
        break;
      }
      s.deliver(ev);
    }
    if (ended || next >= events.size()) {
      r.status = 0;
      break;
    }
    // Looked in on often, so that a restore comes soon after its keyframe.
    const Advance a = s.advance_to(std::min(events[next].at, now + MachineTime::second / 100));
    if (a == Advance::ended || a == Advance::error_stop) {
      for (const SoundEntry& e : s.take_sound()) r.sound.push_back(e);
      r.status = a == Advance::ended ? s.exit_status() : 1;
      break;
    }
  }
  s.set_trace_observer(nullptr);
  append_state_json(r.final_state, s.game(), true);
  const Screen& screen = s.pc().screen();
  r.final_pixels.assign(screen.pixel_data(), screen.pixel_data() + Screen::width * Screen::height);
  r.end = s.now();
  return std::move(r);
}

}  // namespace qolt::testing
