// Crossing a screen edge, and blacking out a picture's box.
#include "player/player.hpp"

namespace qolt {

void clear_box(Game& g, SpriteId picture, float x, float y) {
  g.pc.place(x, y, picture, PlaceMode::copy);
  g.pc.place(x, y, picture, PlaceMode::exclusive_or);
}

void wrap_player(Game& g, SpriteId picture, Edge edge) {
  GameState& s = g.s;
  if (edge == Edge::right) {
    s.player_x = 290;
    clear_box(g, picture, s.player_x, s.player_y);
    s.player_x = 3;
  } else {
    s.player_x = 3;
    clear_box(g, picture, s.player_x, s.player_y);
    s.player_x = 290;
  }
}

}  // namespace qolt
