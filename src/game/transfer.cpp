/*
 * Starts the program at a resume point and carries it from routine to routine by catching the
 * transfers they throw. Only the first entry can land inside a routine's loop; each later one
 * begins a routine from its start, announced to the watcher first.
 */
#include "game/transfer.hpp"

#include <stdexcept>

#include "game/game.hpp"

namespace qolt {

const char* routine_name(Routine r) {
  switch (r) {
    case Routine::start_program: return "start_program";
    case Routine::main_menu: return "main_menu";
    case Routine::start_phase: return "start_phase";
    case Routine::main_loop: return "main_loop";
    case Routine::player_caught: return "player_caught";
    case Routine::game_over: return "game_over";
    case Routine::kick_enemy1: return "kick_enemy1";
    case Routine::kick_enemy2: return "kick_enemy2";
    case Routine::options_screen: return "options_screen";
    case Routine::quit_screen: return "quit_screen";
  }
  return "?";
}

namespace {
// The cases have no break because a routine leaves by throwing; one that returned would fall into
// the next case.
[[noreturn]] void enter(Game& g, Routine r) {
  switch (r) {
    case Routine::start_program: start_program(g);
    case Routine::main_menu: main_menu(g);
    case Routine::start_phase: start_phase(g);
    case Routine::main_loop: main_loop(g);
    case Routine::player_caught: player_caught(g);
    case Routine::game_over: game_over(g);
    case Routine::kick_enemy1: kick_enemy1(g);
    case Routine::kick_enemy2: kick_enemy2(g);
    case Routine::options_screen: options_screen(g);
    case Routine::quit_screen: quit_screen(g);
  }
  throw std::logic_error("unknown routine");
}

// Takes the program up at `p`; a loop's pass tells the watcher itself.
[[noreturn]] void resume(Game& g, ResumePoint p) {
  switch (p.where) {
    case ResumePoint::Where::start: resume_point(g, p); break;
    case ResumePoint::Where::menu_pass: menu_passes(g);
    case ResumePoint::Where::options_pass: options_passes(g);
    case ResumePoint::Where::quit_wait: quit_wait(g);
  }
  enter(g, p.routine);
}
}  // namespace

void run_program(Game& game, ResumePoint from) {
  try {
    resume(game, from);
  } catch (const Transfer& t) {
    // The loop takes only a routine, so the first entry, which may carry a loop position, runs
    // outside it. Resumed at options_pass, leaving the options throws main_menu to this catch, and
    // the loop goes on from there. ProgramEnd is no Transfer and passes through.
    dispatch_loop(t.to, [&game](Routine r) { resume(game, ResumePoint{r}); });
  }
}

}  // namespace qolt
