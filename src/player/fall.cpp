// The fall: the figure drops two pixels per clock tick until it lands, steered sideways by the
// joystick and the keys "6" and "4".
#include "player/platform_map.hpp"
#include "player/player.hpp"

namespace qolt {

namespace {

bool landed(const GameState& s) { return platform_map::at_any(platform_map::fall_landings, s.player_x, s.player_y); }

}  // namespace

void fall(Game& g) {
  GameState& s = g.s;
  Pc& pc = g.pc;
  for (;;) {
    s.player_y = s.player_y + 1;
    s.timer_mark = pc.clock();
    pc.wait_past(s.timer_mark, 0.01f);
    update_world(g);
    // Past the right edge the figure comes in at the left; at the left edge it stops.
    if (s.player_x > platform_map::right_edge_x) wrap_player(g, SpriteId::p1_right, Edge::right);
    if (s.player_x < platform_map::left_edge_x) s.player_x = platform_map::left_edge_x;
    show_in_air(g);
    s.key = pc.read_key();
    if (is_quit_key(s.key)) quit_to_menu(g);
    s.stick_x = static_cast<float>(pc.stick(0));
    if (s.key == "6") s.player_x = s.player_x + 2;
    if (s.key == "4") s.player_x = s.player_x - 2;
    steer_by_stick(s);
    if (landed(s)) return;
    // "4" pushes the figure left once more and turns it; below the left edge it wraps.
    if (s.player_x > platform_map::left_edge_x - 1 && s.key == "4") {
      s.player_x = s.player_x - 2;
      s.player_dir.assign(1, 'L');
      place_figure(g, SpriteId::p1_left_tall, s.player_x, s.player_y - 1);
      if (s.player_x < platform_map::left_edge_x) wrap_player(g, SpriteId::p1_left, Edge::left);
    }
    s.player_y = s.player_y + 1;
    steer_by_stick(s);
    if (landed(s)) return;
    show_in_air(g);
  }
}

}  // namespace qolt
