#pragma once
// A small rig for the player's routines: a game on a fresh PC with the pictures built, a quiet
// world (both enemies' entries long past and out of play, the fireball resting out of reach), a
// joystick at rest, and a host that watches the game at every microsecond of machine time, so
// a test sees each height the figure passes through and can act at a chosen moment.
#include <cctype>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "game/game.hpp"
#include "platform/pc.hpp"
#include "player/player.hpp"

namespace qolt::testing {

class FigureWatchHost : public Host {
 public:
  static constexpr Nanos watch_step = 1'000;  // every PC operation costs more than this

  Nanos sync(Pc& pc, Nanos now) override {
    if (state) {
      if (heights.empty() || heights.back() != state->player_y) heights.push_back(state->player_y);
      if (on_watch) on_watch(pc, *state);
    }
    return now + watch_step;
  }
  const GameState* state = nullptr;
  std::vector<float> heights;  // player_y, each time it was seen to change
  std::function<void(Pc&, const GameState&)> on_watch;
};

// A test case's description as a test name.
inline std::string case_name(const char* what) {
  std::string name = what;
  for (char& ch : name)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return name;
}

// Runs `f`; gives the routine it went on to, or nothing when it returned.
template <typename F>
std::optional<Routine> transfer_of(F&& f) {
  try {
    f();
  } catch (const Transfer& t) {
    return t.to;
  }
  return std::nullopt;
}

struct PlayerRig {
  static constexpr int rest = 75;  // the stick's rest reading
  static constexpr int right = 140, left = 10, slightly_right = 90, slightly_left = 60;

  PlayerRig() : pc(host, PcConfig{12 * 3600 * MachineTime::second, 1.0}), g(pc) {
    pc.set_mode(ScreenMode::graphics256);
    pc.build_sprites();
    pc.clear_screen();
    GameState& s = g.s;
    s.joystick_on = 1;
    s.stick_x_rest = rest;
    s.stick_y_rest = rest;
    pc.joystick().set_axes(rest, rest);
    s.top_score = 10000;
    s.phase = 1;
    s.lives = 2;
    s.phase_ticks = 1000;
    s.fireball_x = 0;
    s.fireball_y = 300;
    s.enemy1_x = s.enemy2_x = 150;
    s.enemy1_y = s.enemy2_y = -200;
    s.enemy1_dir = "R";
    s.enemy2_dir = "L";
    s.player_dir = "R";
    host.state = &g.s;
    pc.stick(0);  // the button latches run from the first joystick read on, as after start-up
  }

  void put(float x, float y) {
    g.s.player_x = x;
    g.s.player_y = y;
  }
  void stick(int x) { pc.joystick().set_axes(x, rest); }
  void keys(const std::string& typed) {
    for (char c : typed) pc.keyboard().push(std::string(1, c));
  }
  void button(int which, bool down) { pc.joystick().set_button(which, down, pc.time().now()); }
  // Button 0 (A) or 1 (B) held down over a clock tick: its latch is set for the next read.
  void latch(int which) {
    button(which, true);
    pc.time().advance_to(pc.time().next_tick_after(pc.time().now()) + 1);
  }

  // The heights the figure passed through while running `f`, starting with where it stood.
  template <typename F>
  std::optional<Routine> watch(F&& f) {
    host.heights = {g.s.player_y};
    return transfer_of(std::forward<F>(f));
  }

  std::uint8_t pixel(int x, int y) const { return pc.screen().pixel(x, y); }
  // True when the picture's box at (x, y) shows exactly the picture.
  bool shows(SpriteId id, int x, int y) const {
    const SpriteImage& img = pc.sprites()[id];
    for (int j = 0; j < img.height(); ++j)
      for (int i = 0; i < img.width(); ++i)
        if (pixel(x + i, y + j) != img.pixel(i, j)) return false;
    return true;
  }
  bool black(int x0, int y0, int x1, int y1) const {
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x)
        if (pixel(x, y) != 0) return false;
    return true;
  }

  FigureWatchHost host;
  Pc pc;
  Game g;
};

}  // namespace qolt::testing
