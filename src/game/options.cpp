// The options screen: the picture test shows any of the game's pictures in the top-left
// corner, the sound test plays either tune, and EXIT OPTIONS goes back to the menu.
#include "game/game.hpp"
#include "game/stick_reading.hpp"

namespace qolt {

namespace {

// The lit test's picture at (0, 0); numbers outside the 24 pictures show nothing.
void show_picture(Game& g) {
  const float n = g.s.picture_number;
  if (g.s.options_choice == 1 && n >= 0 && n <= 23) {
    g.pc.place(0, 0, static_cast<SpriteId>(static_cast<int>(n)), PlaceMode::copy);
  }
}

// tune 0 is the first tune, 1 the phase tune; any other number plays nothing. Both tunes play
// in the foreground, so this returns when the tune has ended.
void play_tune(Game& g) {
  if (g.s.tune_number == 0) g.pc.play(g.s.tune_1);
  if (g.s.tune_number == 1) g.pc.play(g.s.tune_2);
}

void print_item(Pc& pc, bool lit, int row, int column, const char* text) {
  pc.set_text_colour(lit ? 14 : 15);
  pc.locate(row, column);
  pc.print_text(text, true);
}

void print_value(Pc& pc, int row, float value) {
  pc.locate(row, 17);
  pc.print_number(value, true);
}

// Input. With a joystick its live readings become the stick's rest position.
void read_options_input(Game& g) {
  GameState& s = g.s;
  Pc& pc = g.pc;
  if (s.joystick_on == 1) {
    s.stick_y_rest = static_cast<float>(pc.stick(1));
    s.stick_x_rest = static_cast<float>(pc.stick(0));
  }
  s.button_a = static_cast<float>(pc.button(0));
  s.key = pc.read_key();
}

void follow_keys(Game& g) {
  GameState& s = g.s;
  if (s.key == "8") s.options_choice = s.options_choice - 1;
  if (s.key == "2") s.options_choice = s.options_choice + 1;
  if (s.key == " " && s.options_choice == 3) {
    s.picture_number = 0;
    s.tune_number = 0;
    go_to(Routine::main_menu);
  }
  if (s.key == "4" && s.options_choice == 1) s.picture_number = s.picture_number - 1;
  if (s.key == "6" && s.options_choice == 1) s.picture_number = s.picture_number + 1;
  if (s.key == "6" && s.options_choice == 2) s.tune_number = s.tune_number + 1;
  if (s.key == "4" && s.options_choice == 2) s.tune_number = s.tune_number - 1;
  if (s.key == " ") {
    g.pc.clear_screen();  // the screen stays empty while a tune plays
    show_picture(g);
  }
  if (s.key == " " && s.options_choice == 2) play_tune(g);
}

// The stick, held off centre, moves once in every pass.
void follow_stick(GameState& s) {
  if (s.stick_y_rest < stick::far_low) s.options_choice = s.options_choice - 1;
  if (s.stick_y_rest > stick::far_high) s.options_choice = s.options_choice + 1;
  if (s.stick_x_rest < stick::far_low && s.options_choice == 1) s.picture_number = s.picture_number - 1;
  if (s.stick_x_rest > stick::far_high && s.options_choice == 1) s.picture_number = s.picture_number + 1;
  if (s.stick_x_rest > stick::far_high && s.options_choice == 2) s.tune_number = s.tune_number + 1;
  if (s.stick_x_rest < stick::far_low && s.options_choice == 2) s.tune_number = s.tune_number - 1;
}

// The button: the tune first, then the clear; leaving keeps both numbers.
void follow_button(Game& g) {
  if (g.s.options_choice == 2) play_tune(g);
  g.pc.clear_screen();
  show_picture(g);
  if (g.s.options_choice == 3) go_to(Routine::main_menu);
}

// Wraps. Only single steps past an end are caught: -1 and 5 stay until moved back.
void wrap_numbers(GameState& s) {
  if (s.picture_number == -1) s.picture_number = 50;
  if (s.picture_number == 51) s.picture_number = 0;
  if (s.options_choice == 0) s.options_choice = 3;
  if (s.options_choice == 4) s.options_choice = 1;
}

void print_options(Game& g) {
  const GameState& s = g.s;
  Pc& pc = g.pc;
  print_item(pc, s.options_choice == 1, 5, 13, "PICTURE TEST");
  print_value(pc, 6, s.picture_number);
  print_item(pc, s.options_choice == 2, 10, 14, "SOUND TEST");
  print_value(pc, 11, s.tune_number);
  print_item(pc, s.options_choice == 3, 15, 13, "EXIT OPTIONS");
}

}  // namespace

void options_screen(Game& g) {
  g.pc.clear_screen();
  options_passes(g);
}

void options_passes(Game& g) {
  for (;;) {
    resume_point(g, {Routine::options_screen, ResumePoint::Where::options_pass});
    read_options_input(g);
    follow_keys(g);
    if (g.s.joystick_on == 1) follow_stick(g.s);
    if (g.s.button_a == -1) follow_button(g);
    wrap_numbers(g.s);
    print_options(g);
  }
}

}  // namespace qolt
