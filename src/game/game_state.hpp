#pragma once
// Everything the game remembers, in one record. Numbers are single precision, as the game keeps
// them, also where they only hold flags or counters; strings are the tunes, keys and directions.
#include <string>

// The fields in their declared order, as X(type, name): the record and every walk over it
// (the state's JSON, the traces) are made from this one list. Numbers start at 0, strings empty.
#define QOLT_GAME_STATE_FIELDS(X) \
  X(std::string, tune_1)          /* the sound test's first tune */                                             \
  X(std::string, tune_2)          /* the phase tune */                                                          \
  X(float, stick_x_rest)          /* joystick X reading taken as the stick's centre */                          \
  X(float, stick_y_rest)          /* joystick Y reading taken as the stick's centre */                          \
  X(float, joystick_on)           /* 1 when a joystick was found at start-up */                                 \
  X(float, top_score)             /* best score of the run */                                                   \
  X(float, timer_mark)            /* clock reading at the start of a wait; the options screen's pass counter */ \
  X(float, player_y)              /* player's top-left corner; 153 standing on the floor */                     \
  X(float, player_x)                                                                                            \
  X(float, fireball_x)                                                                                          \
  X(float, fireball_y)                                                                                          \
  X(float, button_a)              /* last reading of button A's latch: -1 pressed, 0 not */                     \
  X(float, lives)                 /* spare lives */                                                             \
  X(float, score_1)               /* the player's score */                                                      \
  X(float, logo_level_b)          /* red level of palette colour 254 */                                         \
  X(std::string, key)             /* last key string read, "" when none was waiting */                          \
  X(float, stick_y)               /* joystick Y reading of the current menu pass */                             \
  X(float, logo_level_a)          /* red level of palette colour 255 */                                         \
  X(float, logo_dir_a)            /* 0 rising, 1 falling */                                                     \
  X(float, logo_dir_b)                                                                                          \
  X(float, menu_choice)           /* menu cursor: 0 game A, 1 game B, 4 options, 5 quit; in play the variant */ \
  X(float, fireball_on)                                                                                         \
  X(float, phase)                                                                                               \
  X(float, phase_ticks)           /* world updates since the phase started */                                   \
  X(float, enemy1_on)                                                                                           \
  X(float, enemy2_on)                                                                                           \
  X(float, kick_tally)            /* kicks of this try, in halves */                                            \
  X(float, enemy1_flipped)        /* 1 while on its back */                                                     \
  X(float, enemy2_flipped)                                                                                      \
  X(float, world_frozen)          /* 1 while a lost-life or kick sequence plays */                              \
  X(std::string, enemy1_dir)      /* "R" or "L" */                                                              \
  X(std::string, enemy2_dir)                                                                                    \
  X(std::string, player_dir)                                                                                    \
  X(float, pow_hits)              /* strikes of the POW block: 0, 1, 2, or 3 used up */                         \
  X(float, enemy1_y)                                                                                            \
  X(float, enemy1_x)                                                                                            \
  X(float, enemy2_y)                                                                                            \
  X(float, enemy2_x)                                                                                            \
  X(float, fireball_state)        /* stage of the fireball's cycle of crossings */                              \
  X(float, fireball_frame)        /* 1..4 */                                                                    \
  X(float, jump_step)             /* pixels per rise or drop of the jump */                                     \
  X(float, stick_x)               /* last joystick X reading */                                                 \
  X(float, pow_hit_time)          /* clock reading at the last POW strike */                                    \
  X(float, pow_recovery_on)                                                                                     \
  X(float, anim_step)             /* vertical step of the lost-life or kick sequence */                         \
  X(float, button_b)              /* last reading of button B's latch */                                        \
  X(float, options_choice)        /* options cursor: 1, 2, 3 (0 before the first move) */                       \
  X(float, picture_number)                                                                                      \
  X(float, tune_number)

namespace qolt {

struct GameState {
#define QOLT_DECLARE_FIELD(type, name) type name{};
  QOLT_GAME_STATE_FIELDS(QOLT_DECLARE_FIELD)
#undef QOLT_DECLARE_FIELD
  bool operator==(const GameState&) const = default;
};

// Calls `f(name, field)` for every field in declared order (float& or std::string&).
template <typename State, typename F>
void for_each_field(State& s, F&& f) {
#define QOLT_VISIT_FIELD(type, name) f(#name, s.name);
  QOLT_GAME_STATE_FIELDS(QOLT_VISIT_FIELD)
#undef QOLT_VISIT_FIELD
}

}  // namespace qolt
