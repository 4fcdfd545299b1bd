#pragma once
// The host of one soak run: hands the generated player's input to the PC at the machine times
// the player chose, hashes the trace and the sound instead of writing them, and watches where
// the program is so the player can steer by it.
#include <cstdint>
#include <vector>

#include "session/input_event.hpp"
#include "host/recording.hpp"
#include "platform/host.hpp"
#include "soak/coverage.hpp"
#include "host/fnv1a.hpp"
#include "soak/program_watch.hpp"
#include "soak/soak_player.hpp"

namespace qolt {
struct Game;
}

namespace qolt::soak {

// Thrown by the host when the soak's hours are done, in the middle of a run.
struct TimeUp {};

// What all runs add up to.
struct Totals {
  std::uint64_t trace_hash = fnv_offset;
  std::uint64_t sound_hash = fnv_offset;
  std::uint64_t world_updates = 0;
  Coverage coverage;
  bool checkpoint_taken = false;
  std::uint64_t checkpoint_hash = 0;
  std::uint64_t checkpoint_world_updates = 0;
};

class SoakHost final : public Host {
 public:
  // `time_up`: the run's machine time at which the soak's hours are done; `checkpoint`: when
  // the totals' trace hash is noted as it stands; `recording`, if given, gets every input as it
  // is handed over, and the trace lines of this run are hashed on their own too.
  SoakHost(std::uint64_t run_seed, Nanos time_up, Nanos checkpoint, Totals& totals, ScriptRecorder* recording);

  void attach(Game& g) { game_ = &g; }
  Place place() const { return watch_.place(); }
  Nanos last_event_time() const { return last_delivered_; }
  std::uint64_t run_hash() const { return run_hash_; }
  std::uint64_t run_updates() const { return run_updates_; }

  Nanos sync(Pc& pc, Nanos now) override;
  void sound(const SoundEntry& e) override;
  void trace_point(Pc& pc) override;

 private:
  void take_player_input();
  void deliver_due(Pc& pc, Nanos now);

  Nanos time_up_;
  Nanos checkpoint_;
  Totals& totals_;
  ScriptRecorder* recording_;
  Game* game_ = nullptr;
  ProgramWatch watch_;
  SoakPlayer player_;

  std::vector<InputEvent> pending_;  // in time order
  Nanos next_decision_ = 0;
  Nanos last_delivered_ = 0;
  std::uint64_t run_hash_ = fnv_offset;
  std::uint64_t run_updates_ = 0;
};

}  // namespace qolt::soak
