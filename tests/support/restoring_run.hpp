#pragma once
// A whole program run in process on a script's input, its trace kept line by line; optionally
// taken back, each time a new keyframe comes, to the keyframe before it and run on from there
// with the input the timeline logged. The lines and the sound of the stretch run again must be
// the ones the run made the first time, and a run restored so at every keyframe must end on the
// trace, screen, state and sound of the run left alone.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "game/game.hpp"
#include "game/state_json.hpp"
#include "host/headless/script.hpp"
#include "host/run_game.hpp"
#include "session/timeline.hpp"
#include "platform/errors.hpp"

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

class RestoringHost final : public Host {
 public:
  RestoringHost(const std::vector<ScriptEvent>& events, Timeline* timeline) : events_(events), timeline_(timeline) {}

  Game* game = nullptr;
  RestoringRunResult result;

  Nanos sync(Pc& pc, Nanos now) override {
    if (replay_.active()) {
      const Nanos next = replay_.sync(pc, now);
      if (replay_.active()) return next;
      // Caught up: the script's own input goes on after the moment.
      return next_ < events_.size() ? events_[next_].at : now + 1;
    }
    if (timeline_ != nullptr && timeline_->keyframe_count() >= 2 && timeline_->keyframe_count() != restored_count_) {
      restored_count_ = timeline_->keyframe_count();
      SavedMoment back = timeline_->moment_at(now, 1);
      ++result.restores;
      replay_line_ = back.keyframe->world_updates;
      replay_.start(back);
      throw RestoreRun{back.keyframe};
    }
    while (next_ < events_.size() && events_[next_].at <= now) {
      const ScriptEvent& ev = events_[next_++];
      if (!ev.is(ScriptEvent::Command::input)) continue;
      if (ev.kind == InputEvent::Kind::end) throw ProgramEnd{0};
      InputEvent in = ev;
      in.at = now;
      deliver_input(pc, in, now);
      if (timeline_ != nullptr) timeline_->log_input(in);
    }
    if (next_ >= events_.size()) throw ProgramEnd{0};
    // Looked in on often, so that a restore comes soon after its keyframe.
    return std::min(events_[next_].at, now + MachineTime::second / 100);
  }

  void sound(const SoundEntry& e) override {
    if (!replay_.active()) result.sound.push_back(e);
  }

  void trace_point(Pc&) override {
    std::string line;
    append_state_json(line, *game, false);
    if (replay_.active()) {
      ++result.replayed_lines;
      if (replay_line_ >= result.trace.size() || result.trace[replay_line_] != line) ++result.replay_mismatches;
      ++replay_line_;
      return;
    }
    result.trace.push_back(std::move(line));
  }

 private:
  const std::vector<ScriptEvent>& events_;
  Timeline* timeline_;
  std::size_t next_ = 0;
  std::size_t restored_count_ = 0;
  std::size_t replay_line_ = 0;
  MomentReplay replay_;
};

// Runs the script's input on a fresh PC; with `restore`, through a timeline of keyframes taken
// `interval` apart, going back at each one as RestoringHost does.
inline RestoringRunResult run_restoring(const std::vector<ScriptEvent>& events, PcConfig config, bool restore,
                                        Nanos interval = MachineTime::second / 5) {
  Timeline timeline(Timeline::default_memory_limit, interval);
  RestoringHost host(events, restore ? &timeline : nullptr);
  Pc pc(host, config);
  Game game(pc);
  host.game = &game;
  if (restore) game.watcher = &timeline;
  RestoringRunResult r;
  const int status = run_game(pc, game);
  r = std::move(host.result);
  r.status = status;
  append_state_json(r.final_state, game, true);
  r.final_pixels.assign(pc.screen().pixel_data(), pc.screen().pixel_data() + Screen::width * Screen::height);
  r.end = pc.time().now();
  return r;
}

}  // namespace qolt::testing
