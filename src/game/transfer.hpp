#pragma once
// Going on from one routine to another: the routine in progress, and everything that called it,
// is abandoned and the named routine starts from its beginning. A transfer is a small object
// thrown to the one dispatcher loop, so the chain of pending calls never grows.

namespace qolt {

enum class Routine {
  start_program,
  main_menu,
  start_phase,
  main_loop,
  player_caught,
  game_over,
  kick_enemy1,
  kick_enemy2,
  options_screen,
  quit_screen,
};

const char* routine_name(Routine r);

struct Transfer {
  Routine to;
};

[[noreturn]] inline void go_to(Routine r) { throw Transfer{r}; }

struct Game;

// The one place that catches transfers: runs `enter(routine)` for `first`, and for every routine
// a transfer names after it. Returns only by an exception that is not a transfer.
template <typename Enter>
[[noreturn]] void dispatch_loop(Routine first, Enter&& enter) {
  Routine next = first;
  for (;;) {
    try {
      enter(next);
    } catch (const Transfer& t) {
      next = t.to;
    }
  }
}

// Runs the program from `first` on, going from routine to routine; returns only by the
// program's end (ProgramEnd) or an error stop, both thrown on to main.
[[noreturn]] void run_program(Game& game, Routine first = Routine::start_program);

}  // namespace qolt
