#pragma once
// Going on from one routine to another: the routine in progress, and everything that called it,
// is abandoned and the named routine starts from its beginning. A transfer is a small object
// thrown to the one dispatcher loop, so the chain of pending calls never grows.

#include <cstdint>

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

// A point from which the program can be taken up again with nothing pending on the call stack:
// the start of a routine, or the start of a pass of a routine's loop that keeps nothing in
// locals from one pass to the next. A save state is taken at such a point and resumes there.
struct ResumePoint {
  enum class Where : std::uint8_t {
    start,        // the routine from its beginning
    menu_pass,    // main_menu: a pass of the menu's loop
    options_pass, // options_screen: a pass of the options' loop
    quit_wait,    // quit_screen: a read of the key that ends the program
  };
  Routine routine = Routine::start_program;
  Where where = Where::start;
  bool operator==(const ResumePoint&) const = default;
};

// Told whenever the program passes a resume point (the routine's state is then whole in the
// game state and the PC): where save states are made.
class ResumeWatcher {
 public:
  virtual ~ResumeWatcher() = default;
  virtual void at_resume_point(Game& game, ResumePoint point) = 0;
};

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

// Runs the program from `from` on (its start, or a resume point a save state was taken at),
// going from routine to routine; returns only by the program's end (ProgramEnd) or an error
// stop, both thrown on to main.
[[noreturn]] void run_program(Game& game, ResumePoint from = {});

}  // namespace qolt
