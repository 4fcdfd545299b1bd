#pragma once
// The soak's generated player: from a seed, and from where the program is, the input a person
// might give next (keys, the stick, the two buttons) and the machine time to give it at. It
// goes through the menu, the options screen and both games, loses lives, presses Q, and heads
// for the quit screen once its run's time is spent.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "session/input_event.hpp"
#include "soak/coverage.hpp"
#include "soak/program_watch.hpp"
#include "soak/rng.hpp"

namespace qolt {
struct GameState;
}

namespace qolt::soak {

// Thrown when the player cannot get its run to the quit screen.
struct Stuck {
  std::string what;
};

class SoakPlayer {
 public:
  // Makes up the run's plans: how long to play before heading for the quit screen, and whether
  // a joystick is there from start-up, is plugged in later or never comes.
  SoakPlayer(std::uint64_t seed, const ProgramWatch& watch, Coverage& counts);

  // The program went on to another place: make the plans for it.
  void arrived(const Move& move, Nanos now);
  // What to do at machine time `now`, with the game's state as it is and `keys_waiting` keys
  // in the PC's buffer that the program has not read yet. Returns when to decide again; throws
  // Stuck when the run has not reached its end long after the player headed for it.
  Nanos decide(const GameState& s, std::size_t keys_waiting, Nanos now);
  // The PC's stick reads (x, y) from now on: where the player's hand put it.
  void stick_delivered(int x, int y);
  // The input made since the last call, in the order it was made, each with its machine time
  // (some of it later than now: a button let go after its hold).
  std::vector<InputEvent> take_input();

 private:
  struct Step {
    int item = 3;    // 1 picture test, 2 sound test, 3 exit
    int number = 0;  // the picture or tune to carry out
  };

  void make(InputEvent e, Nanos t);
  void key_at(Nanos t, const char* name);
  void joystick_at(Nanos t, int x, int y);
  void button_at(Nanos t, int button, bool down);
  bool press(int button, Nanos now, Nanos hold);
  void flick(Nanos now, int x, int y, Nanos hold, int back_x, int back_y);
  bool buttons_free(Nanos now) const;
  void let_go(Nanos now);

  int choose_goal(Nanos now);
  void make_plan();
  void menu(const GameState& s, std::size_t keys_waiting, Nanos now);
  void options(const GameState& s, std::size_t keys_waiting, Nanos now);
  void play(const GameState& s, std::size_t keys_waiting, Nanos now);

  Rng rng_;
  const ProgramWatch& watch_;
  Coverage& counts_;
  std::vector<InputEvent> made_;

  Nanos budget_end_ = 0;  // from here on the player heads for the quit screen
  bool joystick_ = false;
  int cx_ = 0, cy_ = 0;    // where the stick rests when let go
  bool attached_ = false;  // a stick reading has been given (at start-up, or plugged in later)
  int stick_x_ = 0, stick_y_ = 0;
  Nanos button_free_at_[2] = {0, 0};
  Nanos flick_until_ = 0;
  Nanos ready_at_ = 0;  // the next key that steers the menus or quits
  int goal_ = 0;
  std::vector<Step> plan_;
  std::size_t step_ = 0;
  Nanos play_end_ = 0;
  bool quitting_ = false;
  Nanos stick_change_at_ = 0, jump_at_ = 0, run_at_ = 0, steer_at_ = 0;
};

}  // namespace qolt::soak
