#pragma once
// Everything the game remembers, in one record. Numbers are single precision, as the game keeps
// them, also where they only hold flags or counters; strings are the tunes, keys and directions.
#include <string>

namespace qolt {

struct GameState {
  std::string tune_1;       // the sound test's first tune
  std::string tune_2;       // the phase tune
  float stick_x_rest = 0;   // joystick X reading taken as the stick's centre
  float stick_y_rest = 0;   // joystick Y reading taken as the stick's centre
  float joystick_on = 0;    // 1 when a joystick was found at start-up
  float top_score = 0;      // best score of the run
  float timer_mark = 0;     // clock reading at the start of a wait; the options screen's pass counter
  float player_y = 0;       // player's top-left corner; 153 standing on the floor
  float player_x = 0;
  float fireball_x = 0;
  float fireball_y = 0;
  float button_a = 0;       // last reading of button A's latch: -1 pressed, 0 not
  float lives = 0;          // spare lives
  float score_1 = 0;        // the player's score
  float logo_level_b = 0;   // red level of palette colour 254
  std::string key;          // last key string read, "" when none was waiting
  float stick_y = 0;        // joystick Y reading of the current menu pass
  float logo_level_a = 0;   // red level of palette colour 255
  float logo_dir_a = 0;     // 0 rising, 1 falling
  float logo_dir_b = 0;
  float menu_choice = 0;    // menu cursor: 0 game A, 1 game B, 4 options, 5 quit; in play the variant
  float fireball_on = 0;
  float phase = 0;
  float phase_ticks = 0;    // world updates since the phase started
  float enemy1_on = 0;
  float enemy2_on = 0;
  float kick_tally = 0;     // kicks of this try, in halves
  float enemy1_flipped = 0; // 1 while on its back
  float enemy2_flipped = 0;
  float world_frozen = 0;   // 1 while a lost-life or kick sequence plays
  std::string enemy1_dir;   // "R" or "L"
  std::string enemy2_dir;
  std::string player_dir;
  float pow_hits = 0;       // strikes of the POW block: 0, 1, 2, or 3 used up
  float enemy1_y = 0;
  float enemy1_x = 0;
  float enemy2_y = 0;
  float enemy2_x = 0;
  float fireball_state = 0; // stage of the fireball's cycle of crossings
  float fireball_frame = 0; // 1..4
  float jump_step = 0;      // pixels per rise or drop of the jump
  float stick_x = 0;        // last joystick X reading
  float pow_hit_time = 0;   // clock reading at the last POW strike
  float pow_recovery_on = 0;
  float anim_step = 0;      // vertical step of the lost-life or kick sequence
  float button_b = 0;       // last reading of button B's latch
  float options_choice = 0; // options cursor: 1, 2, 3 (0 before the first move)
  float picture_number = 0;
  float tune_number = 0;
};

// Calls `f(name, field)` for every field in declared order (float& or std::string&).
template <typename State, typename F>
void for_each_field(State& s, F&& f) {
  f("tune_1", s.tune_1);
  f("tune_2", s.tune_2);
  f("stick_x_rest", s.stick_x_rest);
  f("stick_y_rest", s.stick_y_rest);
  f("joystick_on", s.joystick_on);
  f("top_score", s.top_score);
  f("timer_mark", s.timer_mark);
  f("player_y", s.player_y);
  f("player_x", s.player_x);
  f("fireball_x", s.fireball_x);
  f("fireball_y", s.fireball_y);
  f("button_a", s.button_a);
  f("lives", s.lives);
  f("score_1", s.score_1);
  f("logo_level_b", s.logo_level_b);
  f("key", s.key);
  f("stick_y", s.stick_y);
  f("logo_level_a", s.logo_level_a);
  f("logo_dir_a", s.logo_dir_a);
  f("logo_dir_b", s.logo_dir_b);
  f("menu_choice", s.menu_choice);
  f("fireball_on", s.fireball_on);
  f("phase", s.phase);
  f("phase_ticks", s.phase_ticks);
  f("enemy1_on", s.enemy1_on);
  f("enemy2_on", s.enemy2_on);
  f("kick_tally", s.kick_tally);
  f("enemy1_flipped", s.enemy1_flipped);
  f("enemy2_flipped", s.enemy2_flipped);
  f("world_frozen", s.world_frozen);
  f("enemy1_dir", s.enemy1_dir);
  f("enemy2_dir", s.enemy2_dir);
  f("player_dir", s.player_dir);
  f("pow_hits", s.pow_hits);
  f("enemy1_y", s.enemy1_y);
  f("enemy1_x", s.enemy1_x);
  f("enemy2_y", s.enemy2_y);
  f("enemy2_x", s.enemy2_x);
  f("fireball_state", s.fireball_state);
  f("fireball_frame", s.fireball_frame);
  f("jump_step", s.jump_step);
  f("stick_x", s.stick_x);
  f("pow_hit_time", s.pow_hit_time);
  f("pow_recovery_on", s.pow_recovery_on);
  f("anim_step", s.anim_step);
  f("button_b", s.button_b);
  f("options_choice", s.options_choice);
  f("picture_number", s.picture_number);
  f("tune_number", s.tune_number);
}

}  // namespace qolt
