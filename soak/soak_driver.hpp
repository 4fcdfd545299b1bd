#pragma once
// The soak: the whole program played for many virtual hours by a generated player. Each run goes
// from start-up through the menu, the options screen, games A and B with lives lost and "Q"
// pressed, to the quit screen; the program is then started again on a fresh PC, and so on until
// the hours are done. Input is made up on the fly from a fixed seed, so a hundred hours need no
// stored event list, and every trace line (the game state at each world update) is folded into
// one 64-bit hash instead of being written out.
#include <cstdint>
#include <string>

#include "platform/costs.hpp"
#include "soak/coverage.hpp"
#include "host/fnv1a.hpp"  // the report's hashes are FNV-1a over the trace lines, as fnv1a folds them

namespace qolt::soak {

struct SoakOptions {
  std::uint64_t seed = 1;
  double hours = 1.0;                                     // virtual hours to play
  Nanos start_time_of_day = (23 * 3600 + 30 * 60) * 1'000'000'000LL;  // the first run's clock
  // When >= 0: keep the script of this run (in the headless runner's format) in the report.
  long long record_run = -1;
  // When > 0: the trace hash as it stands at this many virtual hours is kept too (for checking
  // a shorter soak against a longer one).
  double checkpoint_hours = 0;
  // Progress lines on stderr every this many virtual hours (0: none).
  double progress_hours = 0;
};

struct SoakReport {
  bool ok = true;
  std::string failure;  // what went wrong, with the run, its time and where the player was

  double virtual_hours = 0;
  std::uint64_t runs = 0;
  std::uint64_t world_updates = 0;
  std::uint64_t trace_hash = 0;
  std::uint64_t sound_hash = 0;
  Coverage coverage;

  // The run kept by `record_run`, or the failing run: its script, its clock at start-up
  // ("HH:MM:SS.cc") and the hash of its own trace lines.
  long long recorded_run = -1;
  std::string recorded_script;
  std::string recorded_start_time;
  std::uint64_t recorded_trace_hash = 0;
  std::uint64_t recorded_world_updates = 0;

  bool checkpoint_taken = false;
  std::uint64_t checkpoint_hash = 0;
  std::uint64_t checkpoint_world_updates = 0;
};

SoakReport run_soak(const SoakOptions& options);

}  // namespace qolt::soak
