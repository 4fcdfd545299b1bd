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

Flow rise(Game& g) {
  g.s.player_y = g.s.player_y - g.s.jump_step;
  return Flow::go_on;
}
Flow drop(Game& g) {
  g.s.player_y = g.s.player_y + g.s.jump_step;
  return Flow::go_on;
}
// Knocks enemy 1 or 2 onto its back when it stands on the platform just above the rising
// figure: its top more than `low` and less than `high` pixels above the figure's. The usual
// window is 12..30; the second rise of a pass uses 14..30 for enemy 1, the third 20..35.
template <int enemy, int low = 12, int high = 30>
Flow knock_over(Game& g) {
  bump_enemy(g, enemy, low, high);
  return Flow::go_on;
}
// The head bumps a ceiling of the platform map: one for each level above.
Flow fall_if_under_lower_ledges(Game& g) { return fall_if_at(g, platform_map::bumps_lower_ledges); }
Flow fall_if_under_middle_platform(Game& g) { return fall_if_at(g, platform_map::bumps_middle_platform); }
Flow fall_if_under_middle_stubs(Game& g) { return fall_if_at(g, platform_map::bumps_middle_stubs); }
Flow fall_if_under_upper_ledges(Game& g) { return fall_if_at(g, platform_map::bumps_upper_ledges); }
// Above the top of the screen the figure is put back at y 0 and falls.
Flow fall_if_above_the_screen(Game& g) {
  if (g.s.player_y < 0) {
    g.s.player_y = 0;
    fall(g);
    return Flow::jump_over;
  }
  return Flow::go_on;
}
// The head strikes the POW block from below while it has strikes left; the figure falls back.
Flow strike_pow_block(Game& g) {
  if (g.s.pow_hits < pow_strikes && platform_map::at(platform_map::pow_strike, g.s.player_x, g.s.player_y)) {
    hit_pow(g);
    fall(g);
    return Flow::jump_over;
  }
  return Flow::go_on;
}
// In the air the figure stops at the left edge and wraps at the right one.
Flow stop_or_wrap_at_edges(Game& g) {
  if (g.s.player_x < platform_map::left_edge_x) g.s.player_x = platform_map::left_edge_x;
  if (g.s.player_x > platform_map::right_edge_x) wrap_player(g, SpriteId::p1_right, Edge::right);
  return Flow::go_on;
}
Flow show_figure(Game& g) {
  show_in_air(g);
  return Flow::go_on;
}
// A descending figure that reaches a landing spot of the platform map ends the jump there.
Flow end_if_landed(Game& g) {
  return platform_map::at_any(platform_map::jump_landings, g.s.player_x, g.s.player_y) ? Flow::jump_over
                                                                                         : Flow::go_on;
}
Flow read_key(Game& g) {
  g.s.key = g.pc.read_key();
  return Flow::go_on;
}
// The quit keys, tested on the key read last: both, or "Q" and "q" on their own.
Flow quit_on_q(Game& g) {
  if (is_quit_key(g.s.key)) quit_to_menu(g);
  return Flow::go_on;
}
Flow quit_on_capital_q(Game& g) {
  if (g.s.key == "Q") quit_to_menu(g);
  return Flow::go_on;
}
Flow quit_on_small_q(Game& g) {
  if (g.s.key == "q") quit_to_menu(g);
  return Flow::go_on;
}
Flow read_stick_x(Game& g) {
  g.s.stick_x = static_cast<float>(g.pc.stick(0));
  return Flow::go_on;
}
// Steering in the air by the key read last, and by the stick's last x reading.
Flow steer_right_on_6(Game& g) {
  if (g.s.key == "6") g.s.player_x = g.s.player_x + 2;
  return Flow::go_on;
}
Flow steer_left_on_4(Game& g) {
  if (g.s.key == "4") g.s.player_x = g.s.player_x - 2;
  return Flow::go_on;
}
Flow steer_with_stick(Game& g) {
  steer_by_stick(g.s);
  return Flow::go_on;
}
Flow update_the_world(Game& g) {
  update_world(g);
  return Flow::go_on;
}

// --- The three rises of an ascent pass and the three drops of a descent pass ---

constexpr Action rise_a[] = {
    rise, knock_over<1>, knock_over<2>, fall_if_under_lower_ledges, fall_if_above_the_screen,
    strike_pow_block, knock_over<1>, stop_or_wrap_at_edges, show_figure,
    fall_if_under_middle_platform, fall_if_under_middle_stubs, fall_if_under_upper_ledges,
    read_key, quit_on_q, read_stick_x, knock_over<1>, knock_over<2>, steer_right_on_6,
    steer_left_on_4, steer_with_stick, update_the_world
};
constexpr Action rise_b[] = {
    rise, knock_over<1, 14, 30>, knock_over<2>, fall_if_under_lower_ledges,
    fall_if_above_the_screen, strike_pow_block, stop_or_wrap_at_edges, show_figure,
    fall_if_under_middle_platform, knock_over<1>, knock_over<2>, fall_if_under_middle_stubs,
    fall_if_under_upper_ledges, read_key, quit_on_q, read_stick_x, steer_right_on_6, knock_over<1>,
    knock_over<2>, steer_left_on_4, steer_with_stick, update_the_world
};
constexpr Action rise_c[] = {
    rise, knock_over<1, 20, 35>, knock_over<2>, fall_if_under_lower_ledges, knock_over<1>,
    fall_if_above_the_screen, strike_pow_block, stop_or_wrap_at_edges, show_figure,
    fall_if_under_middle_platform, fall_if_under_middle_stubs, fall_if_under_upper_ledges,
    read_key, quit_on_capital_q, knock_over<1>, quit_on_small_q, read_stick_x, steer_right_on_6,
    steer_left_on_4, steer_with_stick
};
// Only the first drop knocks an enemy over, and only enemy 1. The second drop reads no key, so
// a "6" or "4" read in the first moves the figure once more.
constexpr Action drop_a[] = {
    drop, knock_over<1>, end_if_landed, update_the_world, stop_or_wrap_at_edges, show_figure,
    read_stick_x, steer_with_stick, read_key, quit_on_q, steer_right_on_6, steer_left_on_4
};
constexpr Action drop_b[] = {
    drop, end_if_landed, update_the_world, stop_or_wrap_at_edges, show_figure, read_stick_x,
    steer_with_stick, steer_right_on_6, steer_left_on_4
};
constexpr Action drop_c[] = {
    drop, end_if_landed, update_the_world, stop_or_wrap_at_edges, show_figure, read_stick_x,
    steer_with_stick, read_key, quit_on_q, steer_right_on_6, steer_left_on_4
};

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
