// The world update: redraws the whole field and advances everything but the player.
#include <cmath>
#include <cstdint>

#include "enemies/enemies.hpp"
#include "game/game.hpp"
#include "game/level_data.hpp"

namespace qolt {

namespace {

void print_status_line(Game& g) {
  Pc& pc = g.pc;
  pc.locate(1, 1);
  pc.set_text_colour(3);
  pc.print_text("I", false);
  pc.set_text_colour(15);
  pc.print_number(g.s.score_1, true);
  pc.locate(1, 17);
  pc.set_text_colour(12);
  pc.print_text("TOP", false);
  pc.set_text_colour(15);  // stays selected: the texts printed after a world update are white
  pc.print_number(g.s.top_score, true);
}

void draw_pipes_and_pow(Game& g) {
  Pc& pc = g.pc;
  pc.place(0, 50, SpriteId::pipe_left, PlaceMode::copy);
  pc.place(0, 165, SpriteId::pipe_left, PlaceMode::copy);
  pc.place(285, 50, SpriteId::pipe_right, PlaceMode::copy);
  pc.place(285, 165, SpriteId::pipe_right, PlaceMode::copy);
  // A block used up by its strikes is not drawn.
  const float hits = g.s.pow_hits;
  if (hits == 0) pc.place(pow_block_x, pow_block_y, SpriteId::pow_0, PlaceMode::copy);
  if (hits == 1) pc.place(pow_block_x, pow_block_y, SpriteId::pow_1, PlaceMode::copy);
  if (hits == 2) pc.place(pow_block_x, pow_block_y, SpriteId::pow_2, PlaceMode::copy);
}

// Colour 255 (the POW lettering, a logo colour on the menu) runs up and down through the reds
// 0..63, one level per call.
void pulse_colour_255(Game& g) {
  GameState& s = g.s;
  if (s.logo_level_a == 63) s.logo_dir_a = 1;
  if (s.logo_level_a == 0) s.logo_dir_a = 0;
  if (s.logo_dir_a == 0) s.logo_level_a = s.logo_level_a + 1;
  if (s.logo_dir_a == 1) s.logo_level_a = s.logo_level_a - 1;
  g.pc.set_palette(255, static_cast<std::int64_t>(std::nearbyint(s.logo_level_a)));
}

// Each enemy comes out of its upper pipe once per phase start, at a fixed count of updates.
void enter_enemies(GameState& s) {
  if (s.phase_ticks == 30) {
    s.enemy1_on = 1;
    s.enemy1_y = pipe_exit_y;
    s.enemy1_x = 10;
  }
  if (s.phase_ticks == 20) {
    s.enemy2_on = 1;
    s.enemy2_y = pipe_exit_y;
    s.enemy2_x = 290;
  }
}

void draw_life_icons(Game& g) {
  const float lives = g.s.lives;
  if (lives > 0) g.pc.place(40, 0, SpriteId::life_icon, PlaceMode::copy);
  if (lives > 1) g.pc.place(60, 0, SpriteId::life_icon, PlaceMode::copy);
  if (lives > 2) g.pc.place(80, 0, SpriteId::life_icon, PlaceMode::copy);
  if (lives > 3) g.pc.place(100, 0, SpriteId::life_icon, PlaceMode::copy);
}

}  // namespace

void update_world(Game& g) {
  GameState& s = g.s;
  ++g.world_updates;
  g.pc.trace_point();

  print_status_line(g);
  g.pc.draw(level_lines);
  draw_pipes_and_pow(g);
  pulse_colour_255(g);

  s.phase_ticks = s.phase_ticks + 1;
  enter_enemies(s);
  fireball_block(g);
  draw_life_icons(g);  // after the status text: the icons cover any text under them

  // Each of these may go on to the lost-life or a kick sequence; the rest of the call is then
  // abandoned.
  fireball_contact(g);
  if (s.world_frozen == 0 && s.enemy2_on == 1) enemy2_step(g);
  if (s.world_frozen == 0 && s.enemy1_on == 1) enemy1_step(g);
}

}  // namespace qolt
