#pragma once
// The player's routines: the frame of play, the jump, the fall, the POW block, and the helpers
// that the enemies' routines share.
#include <string>

#include "game/game.hpp"

namespace qolt {

void jump(Game& g);
void fall(Game& g);
void hit_pow(Game& g);
// Knocks enemy 1 or 2 onto its back when the rising figure is under it: -12 < player_x - its x < 17
// and low < player_y - its y < high, all strict, whether it is in play or not.
void bump_enemy(Game& g, int enemy, float low, float high);

// The figure passes a screen edge: its box is cleared at the edge it leaves and it comes in at
// the other one.
enum class Edge { right, left };
void wrap_player(Game& g, SpriteId picture, Edge edge);
// Blacks out a picture's box: placed in copy mode, then in exclusive-or mode at the same point.
void clear_box(Game& g, SpriteId picture, float x, float y);

// True when the player's figure lies inside the contact box of a figure at (x, y):
// -20 < player_y - y < 9 and -18 < player_x - x < 12, all strict.
bool touches_player(const GameState& s, float x, float y);
// The contact test against enemy 1 (n = 1) or enemy 2: an upright enemy in play catches the
// player, one on its back is kicked away.
void enemy_contact(Game& g, int n);
// Both enemies, enemy 1 first.
void check_enemy_contact(Game& g);

// --- Shared by walking, jumping and falling ---

// Places one of the figure's pictures in copy mode at (x, y). Right after a fall or a jump the
// figure can stand a few pixels beyond the screen edges (x -3..296) until the next edge test;
// a picture whose box would leave the screen there is skipped, not moved: the figure simply is
// not drawn for that moment and the next placement after the edge test shows it again.
void place_figure(Game& g, SpriteId picture, float x, float y);
// The figure in the air, tall picture by its facing, drawn only while 2 < x < 291.
void show_in_air(Game& g);
// Sideways steering in the air by the last joystick x reading: 2 pixels right or left.
void steer_by_stick(GameState& s);
// The quit keys of play.
bool is_quit_key(const std::string& key);
// Leaves play for the menu: clears the screen and goes on to main_menu.
[[noreturn]] void quit_to_menu(Game& g);

}  // namespace qolt
