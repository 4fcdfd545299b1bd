#pragma once
// Where the program is, told from outside as a person would tell it: from the game's state and
// the screen, looked at now and then. The soak's player steers by it, and it counts what the
// program went through.
#include <optional>

#include "platform/costs.hpp"
#include "platform/host.hpp"
#include "soak/coverage.hpp"

namespace qolt {
struct Game;
class Screen;
}  // namespace qolt

namespace qolt::soak {

enum class Place { startup, menu, options, play, quit };

// "main menu", "options screen"...: for the soak's failure reports.
const char* place_name(Place p);

// The program went on from one place to another.
struct Move {
  Place from = Place::startup;
  Place to = Place::startup;
  Nanos stayed = 0;  // how long it had been in `from`
};

class ProgramWatch {
 public:
  explicit ProgramWatch(Coverage& counts) : counts_(counts) {}

  // Looks at the program at machine time `now`: counts lives lost, kicks, phases won, POW
  // strikes, and on a move the visits to the menu and options screen and the games started.
  // Returns the move when the program is somewhere else than at the last look.
  std::optional<Move> look(const Game& game, const Screen& screen, Nanos now);
  // The speaker sounds `entry`: counts the tunes that start on the options screen.
  void sound(const SoundEntry& entry);

  Place place() const { return place_; }
  Nanos entered() const { return entered_; }      // when the program came where it is
  Nanos sound_end() const { return sound_end_; }  // when the last sound heard ends

 private:
  Move enter(Place to, const Game& game, Nanos now);

  Coverage& counts_;
  Place place_ = Place::startup;
  Nanos entered_ = 0;
  float logo_b_ = 0, logo_dir_b_ = 0;
  Nanos logo_moved_ = 0;
  std::uint64_t world_seen_ = 0;
  float lives_ = 0, phase_ = 0, kick_tally_ = 0, pow_hits_ = 0;
  bool heard_any_ = false;
  Nanos sound_end_ = 0;
};

}  // namespace qolt::soak
