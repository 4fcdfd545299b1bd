// Crossing a screen edge, and blacking out a picture's box.
#include "player/platform_map.hpp"
#include "player/player.hpp"

namespace qolt {

// Blanks the figure's box at the edge it leaves, then moves player_x to the opposite edge.
void clear_box(Game& g, SpriteId picture, float x, float y) {
  g.pc.place(x, y, picture, PlaceMode::copy);
  // A pixel xor itself is 0, so the copy must come first.
  g.pc.place(x, y, picture, PlaceMode::exclusive_or);
}

void wrap_player(Game& g, SpriteId picture, Edge edge) {
  GameState& s = g.s;
  if (edge == Edge::right) {
    // An overshoot such as 292 becomes 290 before clearing.
    s.player_x = platform_map::right_edge_x;
    clear_box(g, picture, s.player_x, s.player_y);
    s.player_x = platform_map::left_edge_x;
  } else {
    s.player_x = platform_map::left_edge_x;
    clear_box(g, picture, s.player_x, s.player_y);
    s.player_x = platform_map::right_edge_x;
  }
}

}  // namespace qolt
