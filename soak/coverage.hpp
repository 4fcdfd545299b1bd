#pragma once
// What the generated player got done in a soak. The program watch counts what the game's state
// shows; the player counts what only it knows (a Q it pressed, a picture it asked for).
#include <cstdint>

namespace qolt::soak {

struct Coverage {
  std::uint64_t menu_visits = 0;
  std::uint64_t options_visits = 0;
  std::uint64_t pictures_asked = 0;  // picture test carried out on a picture number 0..23
  std::uint64_t tunes_heard = 0;     // tunes that sounded on the options screen
  std::uint64_t games_a = 0;
  std::uint64_t games_b = 0;
  std::uint64_t lives_lost = 0;
  std::uint64_t kicks = 0;
  std::uint64_t phases_won = 0;
  std::uint64_t pow_strikes = 0;
  std::uint64_t q_quits = 0;         // play left for the menu after the player pressed Q
  std::uint64_t quit_screens = 0;    // runs ended by a key on the quit screen
  std::uint64_t runs_with_joystick = 0;
  std::uint64_t midnights = 0;       // times the emulated clock went past midnight
};

}  // namespace qolt::soak
