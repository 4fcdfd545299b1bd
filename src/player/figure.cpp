// The figure's pictures, its steering in the air and the quit keys, shared by walking, jumping
// and falling.
#include "game/stick_reading.hpp"
#include "platform/screen.hpp"
#include "player/platform_map.hpp"
#include "player/player.hpp"

namespace qolt {

void place_figure(Game& g, SpriteId picture, float x, float y) {
  const SpriteImage& image = g.pc.sprites()[picture];
  if (x < 0 || y < 0 || x + static_cast<float>(image.width()) > static_cast<float>(Screen::width) ||
      y + static_cast<float>(image.height()) > static_cast<float>(Screen::height)) {
    return;  // off the screen for now: skipped (see player.hpp)
  }
  g.pc.place(x, y, picture, PlaceMode::copy);
}

void show_in_air(Game& g) {
  const GameState& s = g.s;
  if (platform_map::within_edges(s.player_x) && s.player_dir == "R") {
    place_figure(g, SpriteId::p1_right_tall, s.player_x, s.player_y);
  }
  if (platform_map::within_edges(s.player_x) && s.player_dir == "L") {
    place_figure(g, SpriteId::p1_left_tall, s.player_x, s.player_y);
  }
}

void steer_by_stick(GameState& s) {
  if (s.stick_x > s.stick_x_rest + stick::dead_band) s.player_x = s.player_x + 2;
  if (s.stick_x < s.stick_x_rest - stick::dead_band) s.player_x = s.player_x - 2;
}

bool is_quit_key(const std::string& key) { return key == "Q" || key == "q"; }

void quit_to_menu(Game& g) {
  g.pc.clear_screen();
  go_to(Routine::main_menu);
}

}  // namespace qolt
