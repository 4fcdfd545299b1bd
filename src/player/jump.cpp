// The jump: 45 pixels up and back down along a fixed profile. Each rise and each drop is a
// list of small actions carried out in order; an action that ends the jump (a head bump, the
// top of the screen or the POW block, each of which runs the fall, or a landing) stops the list
// and the jump.
#include <span>

#include "game/level_data.hpp"
#include "player/platform_map.hpp"
#include "player/player.hpp"

namespace qolt {

void bump_enemy(Game& g, int enemy, float low, float high) {
  GameState& s = g.s;
  const float dx = s.player_x - (enemy == 1 ? s.enemy1_x : s.enemy2_x);
  const float dy = s.player_y - (enemy == 1 ? s.enemy1_y : s.enemy2_y);
  if (dx > -12 && dx < 17 && dy > low && dy < high) {
    (enemy == 1 ? s.enemy1_flipped : s.enemy2_flipped) = 1;
  }
}

namespace {

enum class Flow { go_on, jump_over };
using Action = Flow (*)(Game&);

Flow run(Game& g, std::span<const Action> actions) {
  for (Action action : actions) {
    if (action(g) == Flow::jump_over) return Flow::jump_over;
  }
  return Flow::go_on;
}

// The head meets a ceiling: the figure falls from where it is, and the jump is over.
Flow fall_if_at(Game& g, std::span<const platform_map::Spot> ceilings) {
  for (const platform_map::Spot& spot : ceilings) {
    if (platform_map::at(spot, g.s.player_x, g.s.player_y)) {
      fall(g);
      return Flow::jump_over;
    }
  }
  return Flow::go_on;
}

// --- The actions ---

Flow up(Game& g) {
  g.s.player_y = g.s.player_y - g.s.jump_step;
  return Flow::go_on;
}
Flow down(Game& g) {
  g.s.player_y = g.s.player_y + g.s.jump_step;
  return Flow::go_on;
}
// Knocking an enemy on the platform above onto its back, with the usual window and the two
// wider ones of the second and third rise.
Flow e1(Game& g) {
  bump_enemy(g, 1, 12, 30);
  return Flow::go_on;
}
Flow e1_14_30(Game& g) {
  bump_enemy(g, 1, 14, 30);
  return Flow::go_on;
}
Flow e1_20_35(Game& g) {
  bump_enemy(g, 1, 20, 35);
  return Flow::go_on;
}
Flow e2(Game& g) {
  bump_enemy(g, 2, 12, 30);
  return Flow::go_on;
}
Flow c134(Game& g) { return fall_if_at(g, platform_map::bumps_lower_ledges); }
Flow c96(Game& g) { return fall_if_at(g, platform_map::bumps_middle_platform); }
Flow c96s(Game& g) { return fall_if_at(g, platform_map::bumps_middle_stubs); }
Flow c63(Game& g) { return fall_if_at(g, platform_map::bumps_upper_ledges); }
// Above the top of the screen the figure is put back at y 0 and falls.
Flow top(Game& g) {
  if (g.s.player_y < 0) {
    g.s.player_y = 0;
    fall(g);
    return Flow::jump_over;
  }
  return Flow::go_on;
}
Flow pow_block(Game& g) {
  if (g.s.pow_hits < pow_strikes && platform_map::at(platform_map::pow_strike, g.s.player_x, g.s.player_y)) {
    hit_pow(g);
    fall(g);
    return Flow::jump_over;
  }
  return Flow::go_on;
}
// In the air the figure stops at the left edge and wraps at the right one.
Flow edge(Game& g) {
  if (g.s.player_x < platform_map::left_edge_x) g.s.player_x = platform_map::left_edge_x;
  if (g.s.player_x > platform_map::right_edge_x) wrap_player(g, SpriteId::p1_right, Edge::right);
  return Flow::go_on;
}
Flow show(Game& g) {
  show_in_air(g);
  return Flow::go_on;
}
Flow land(Game& g) {
  return platform_map::at_any(platform_map::jump_landings, g.s.player_x, g.s.player_y) ? Flow::jump_over
                                                                                         : Flow::go_on;
}
Flow key(Game& g) {
  g.s.key = g.pc.read_key();
  return Flow::go_on;
}
Flow quit(Game& g) {
  if (is_quit_key(g.s.key)) quit_to_menu(g);
  return Flow::go_on;
}
Flow quit_upper(Game& g) {
  if (g.s.key == "Q") quit_to_menu(g);
  return Flow::go_on;
}
Flow quit_lower(Game& g) {
  if (g.s.key == "q") quit_to_menu(g);
  return Flow::go_on;
}
Flow axis(Game& g) {
  g.s.stick_x = static_cast<float>(g.pc.stick(0));
  return Flow::go_on;
}
Flow k6(Game& g) {
  if (g.s.key == "6") g.s.player_x = g.s.player_x + 2;
  return Flow::go_on;
}
Flow k4(Game& g) {
  if (g.s.key == "4") g.s.player_x = g.s.player_x - 2;
  return Flow::go_on;
}
Flow steer(Game& g) {
  steer_by_stick(g.s);
  return Flow::go_on;
}
Flow upd(Game& g) {
  update_world(g);
  return Flow::go_on;
}

// --- The three rises of an ascent pass and the three drops of a descent pass ---

constexpr Action rise_a[] = {up,   e1,   e2,  c134, top, pow_block, e1, edge, show, c96, c96s,
                             c63,  key,  quit, axis, e1, e2,        k6, k4,   steer, upd};
constexpr Action rise_b[] = {up,   e1_14_30, e2,  c134, top, pow_block, edge, show, c96,   e1, e2,
                             c96s, c63,      key, quit, axis, k6,       e1,   e2,   k4,    steer, upd};
constexpr Action rise_c[] = {up,  e1_20_35, e2,   c134,       e1,         top,  pow_block, edge, show, c96,
                             c96s, c63,     key,  quit_upper, e1, quit_lower, axis,      k6,   k4,   steer};
// Only the first drop knocks an enemy over, and only enemy 1. The second drop reads no key, so
// a "6" or "4" read in the first moves the figure once more.
constexpr Action drop_a[] = {down, e1, land, upd, edge, show, axis, steer, key, quit, k6, k4};
constexpr Action drop_b[] = {down, land, upd, edge, show, axis, steer, k6, k4};
constexpr Action drop_c[] = {down, land, upd, edge, show, axis, steer, key, quit, k6, k4};

}  // namespace

void jump(Game& g) {
  GameState& s = g.s;
  Pc& pc = g.pc;
  // Ascent: five passes of three rises, 5, 4, 3, 2 and 1 pixels each, one clock tick apart.
  for (s.jump_step = 5; s.jump_step >= 1; s.jump_step = s.jump_step - 1) {
    check_enemy_contact(g);
    update_world(g);
    s.timer_mark = pc.clock();
    pc.wait_past(s.timer_mark, 0.01f);
    if (run(g, rise_a) == Flow::jump_over || run(g, rise_b) == Flow::jump_over ||
        run(g, rise_c) == Flow::jump_over) {
      return;
    }
  }
  // Descent: five passes of three drops, 1 to 5 pixels each, without waits.
  for (s.jump_step = 1; s.jump_step <= 5; s.jump_step = s.jump_step + 1) {
    check_enemy_contact(g);
    if (run(g, drop_a) == Flow::jump_over || run(g, drop_b) == Flow::jump_over ||
        run(g, drop_c) == Flow::jump_over) {
      return;
    }
  }
}

}  // namespace qolt
