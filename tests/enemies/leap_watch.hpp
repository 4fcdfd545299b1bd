#pragma once
// A game whose host notes, at the start of every world update, the state the lost-life and kick
// sequences move: the figure's height and the loop step.
#include <vector>

#include "support/test_host.hpp"

namespace qolt::testing {

struct Seen {
  float player_y, enemy1_y, enemy2_y, anim_step, world_frozen;
};

class WatchHost : public QuietHost {
 public:
  void trace_point(Pc&) override {
    if (state) seen.push_back({state->player_y, state->enemy1_y, state->enemy2_y, state->anim_step, state->world_frozen});
  }
  const GameState* state = nullptr;
  std::vector<Seen> seen;
};

struct WatchedGame {
  WatchedGame() : pc(host, PcConfig{}), g(pc) {
    pc.set_mode(ScreenMode::graphics256);
    pc.build_sprites();
    pc.clear_screen();
    host.state = &g.s;
    // A game in progress, with the fireball elsewhere and no enemy near the player.
    g.s.phase = 1;
    g.s.lives = 2;
    g.s.fireball_x = 0;
    g.s.fireball_y = 40;
    g.s.phase_ticks = 100;
  }
  // Runs a gone-to routine to its transfer and returns where it went on to.
  template <typename Routine_>
  Routine run(Routine_ routine) {
    try {
      routine(g);
    } catch (const Transfer& t) {
      return t.to;
    }
    ADD_FAILURE() << "the routine came back";
    return Routine::start_program;
  }
  WatchHost host;
  Pc pc;
  Game g;
};

// True when no pixel of the columns x0..x1 from row y0 down to the bottom is set.
inline bool blank_below(const Screen& screen, int x0, int x1, int y0) {
  for (int y = y0; y < Screen::height; ++y)
    for (int x = x0; x <= x1; ++x)
      if (screen.pixel(x, y) != 0) return false;
  return true;
}

}  // namespace qolt::testing
