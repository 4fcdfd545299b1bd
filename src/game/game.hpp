#pragma once
// The game: its one state record and the emulated PC it runs on. Every routine of the game
// takes this and nothing else.
#include <cstdint>

#include "game/game_state.hpp"
#include "game/transfer.hpp"
#include "platform/pc.hpp"

namespace qolt {

struct Game {
  explicit Game(Pc& machine) : pc(machine) {}
  Pc& pc;
  GameState s;
  std::uint64_t world_updates = 0;  // update_world calls since the program started (for traces)
  ResumeWatcher* watcher = nullptr;  // told of every resume point passed, when set
};

// The program passes a resume point: the watcher, if any, is told.
inline void resume_point(Game& g, ResumePoint point) {
  if (g.watcher != nullptr) g.watcher->at_resume_point(g, point);
}

// The routines that are gone on to (never called), one per entry of Routine.
[[noreturn]] void start_program(Game& g);
[[noreturn]] void main_menu(Game& g);
[[noreturn]] void start_phase(Game& g);
[[noreturn]] void main_loop(Game& g);
[[noreturn]] void player_caught(Game& g);
[[noreturn]] void game_over(Game& g);
[[noreturn]] void kick_enemy1(Game& g);
[[noreturn]] void kick_enemy2(Game& g);
[[noreturn]] void options_screen(Game& g);
[[noreturn]] void quit_screen(Game& g);

// The loops of the routines above taken up at a pass (see ResumePoint).
[[noreturn]] void menu_passes(Game& g);
[[noreturn]] void options_passes(Game& g);
[[noreturn]] void quit_wait(Game& g);

// Called routines.
void update_world(Game& g);
void player_frame(Game& g);

}  // namespace qolt
