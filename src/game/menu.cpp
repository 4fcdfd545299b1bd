// The main menu: the play field as a backdrop, the pulsing QOLT logo, and the choice between
// game A, game B, the options screen and quitting.
#include <cmath>
#include <cstdint>
#include <string_view>

#include "game/game.hpp"
#include "game/menu_logo.hpp"
#include "game/stick_reading.hpp"
#include "player/platform_map.hpp"

namespace qolt {

namespace {

// One step of a pulsing red level: up to 63, down to 0, and up again.
void step_pulse(float& level, float& dir) {
  if (level == 63) dir = 1;
  if (level == 0) dir = 0;
  if (dir == 0) level = level + 1;
  if (dir == 1) level = level - 1;
}

std::int64_t palette_level(float level) { return static_cast<std::int64_t>(std::nearbyint(level)); }

// Blanks the cursor place of `row` and leaves the text cursor there.
void blank_cursor(Pc& pc, int row) {
  pc.locate(row, 14);
  pc.print_text(" ", true);
  pc.locate(row, 14);
}

// The menu's screen: the level as the last game left it as the backdrop, the logo, the two
// figures and the four choices.
void show_menu(Game& g) {
  Pc& pc = g.pc;
  pc.clear_screen();
  pc.reset_palette();
  update_world(g);
  for (std::string_view script : menu_logo) pc.draw(script);
  g.s.button_a = static_cast<float>(pc.button(0));  // forgets a press made while it was drawn
  pc.place(70, 5, SpriteId::p1_right_tall, PlaceMode::copy);
  pc.place(235, 5, SpriteId::p2_left_tall, PlaceMode::copy);
  pc.locate(10, 16);
  pc.print_text("1 PLAYER GAME A", true);
  pc.locate(12, 16);
  pc.print_text("1 PLAYER GAME B", true);
  pc.locate(18, 16);
  pc.print_text("OPTIONS", true);
  pc.locate(20, 16);
  pc.print_text("QUIT", true);
}

// The pass's input, as a key: the button overrides the stick, the stick the keyboard; made with
// or without a joystick.
void read_menu_input(Game& g) {
  GameState& s = g.s;
  Pc& pc = g.pc;
  s.key = pc.read_key();
  s.stick_y = static_cast<float>(pc.stick(1));
  s.button_a = static_cast<float>(pc.button(0));
  if (s.stick_y < s.stick_y_rest - stick::dead_band) s.key = "8";
  if (s.stick_y > s.stick_y_rest + stick::dead_band) s.key = "2";
  if (s.button_a == -1) s.key = " ";
}

void move_cursor(GameState& s) {
  if (s.key == "2") s.menu_choice = s.menu_choice + 1;
  if (s.key == "8") s.menu_choice = s.menu_choice - 1;
  if (s.menu_choice == -1) s.menu_choice = 5;
  if (s.menu_choice == 6) s.menu_choice = 0;
}

// Rows 14 and 16 are the places of two choices that do not exist: passing them sends the
// cursor on, 2 down to OPTIONS in this very pass, 3 up to GAME B, shown from the next pass.
void show_cursor(Game& g) {
  GameState& s = g.s;
  Pc& pc = g.pc;
  blank_cursor(pc, 10);
  if (s.menu_choice == 0) pc.print_text("*", true);
  blank_cursor(pc, 12);
  if (s.menu_choice == 1) pc.print_text("*", true);
  blank_cursor(pc, 14);
  if (s.menu_choice == 2) s.menu_choice = 4;
  blank_cursor(pc, 16);
  if (s.menu_choice == 3) s.menu_choice = 1;
  blank_cursor(pc, 18);
  if (s.menu_choice == 4) pc.print_text("*", true);
  blank_cursor(pc, 20);
  if (s.menu_choice == 5) pc.print_text("*", true);
}

[[noreturn]] void start_game(Game& g) {
  GameState& s = g.s;
  update_world(g);
  s.phase = 1;
  s.lives = 2;
  s.player_y = platform_map::floor_y;
  s.player_x = platform_map::start_x;
  s.phase_ticks = 0;
  s.enemy1_on = 0;
  s.enemy2_on = 0;
  go_to(Routine::start_phase);
}

}  // namespace

void main_menu(Game& g) {
  GameState& s = g.s;
  Pc& pc = g.pc;

  s.player_y = platform_map::floor_y;
  s.player_x = platform_map::start_x;
  s.fireball_x = 0;
  s.fireball_y = 0;
  s.button_a = static_cast<float>(pc.button(0));  // forgets a press made before the menu
  s.lives = 2;
  show_menu(g);
  s.score_1 = 0;
  s.logo_level_b = 63;
  // menu_choice is kept: the cursor starts on the item chosen last time.
  menu_passes(g);
}

void menu_passes(Game& g) {
  GameState& s = g.s;
  Pc& pc = g.pc;
  for (;;) {
    resume_point(g, {Routine::main_menu, ResumePoint::Where::menu_pass});
    read_menu_input(g);
    step_pulse(s.logo_level_a, s.logo_dir_a);
    step_pulse(s.logo_level_b, s.logo_dir_b);
    move_cursor(s);
    pc.set_palette(255, palette_level(s.logo_level_a));
    pc.set_palette(254, palette_level(s.logo_level_b));
    show_cursor(g);
    s.fireball_on = 0;
    if (s.key == " ") break;
  }

  pc.clear_screen();
  if (s.menu_choice == 4) go_to(Routine::options_screen);
  if (s.menu_choice == 5) go_to(Routine::quit_screen);
  start_game(g);
}

}  // namespace qolt
