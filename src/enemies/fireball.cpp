// The fireball: once enabled it crosses the screen from left to right, over and over, level with
// the top platforms, the middle platform, the floor and the lower platforms in turn.
#include "enemies/enemies.hpp"
#include "enemies/fireball_pictures.hpp"

namespace qolt {

namespace {

// Places the picture of the current frame. Once the ball has turned its frame is 1..4; for any
// other value nothing is placed.
void place_fireball(Game& g, float x, PlaceMode mode) {
  for (std::size_t i = 0; i < fireball_pictures.size(); ++i) {
    if (g.s.fireball_frame == static_cast<float>(i + 1)) g.pc.place(x, g.s.fireball_y, fireball_pictures[i], mode);
  }
}

}  // namespace

void fireball_block(Game& g) {
  GameState& s = g.s;
  // The delay before the fireball comes is the one difference between game A and game B.
  if (s.phase_ticks == 500 && s.menu_choice == 0) s.fireball_on = 1;
  if (s.phase_ticks == 200 && s.menu_choice == 1) s.fireball_on = 1;

  // Between crossings: the next one's height. The states run 1 crossing at 40, 3 at 80, 5 at
  // 155, 7 at 110; after 8 the cycle starts again.
  if (s.fireball_state == 2) {
    s.fireball_y = 80;
    s.fireball_state = 3;
  }
  if (s.fireball_state == 4) {
    s.fireball_y = 155;
    s.fireball_state = 5;
  }
  if (s.fireball_state == 6) {
    s.fireball_y = 110;
    s.fireball_state = 7;
  }
  if (s.fireball_state == 8) s.fireball_state = 0;
  if (s.fireball_on == 1 && s.fireball_state == 0) {
    s.fireball_x = 0;
    s.fireball_y = fireball_first_y;
    s.fireball_state = 1;
  }

  // It turns in every call, enabled or not, frozen or not.
  s.fireball_frame = s.fireball_frame + 1;
  if (s.fireball_frame == 5) s.fireball_frame = 1;
  if (s.fireball_on == 1) place_fireball(g, s.fireball_x, PlaceMode::copy);

  if (s.world_frozen == 0 && s.fireball_on == 1) s.fireball_x = s.fireball_x + 2;
  // The end of a crossing: the last picture, at 308, is removed and the ball goes back to the
  // left edge for the next crossing.
  if (s.fireball_x == 310) {
    place_fireball(g, 308, PlaceMode::exclusive_or);
    s.fireball_x = 0;
    s.fireball_state = s.fireball_state + 1;
  }
}

// Tested whether the fireball is enabled or not: before it comes it rests at (0, 40), and a
// player at the left end of a top ledge touches it there.
void fireball_contact(Game& g) {
  const GameState& s = g.s;
  if (s.world_frozen != 0) return;
  const float dx = s.fireball_x - s.player_x;
  const float dy = s.fireball_y - s.player_y;
  if (dx > -5 && dx < 17 && dy > -2 && dy < 24) go_to(Routine::player_caught);
}

}  // namespace qolt
