// Player I's share of a frame of play: the contact test, the inputs, walking with its edge wrap,
// stepping off platform ends, the jump on button B and the quit keys.
#include <algorithm>
#include <span>

#include "game/stick_reading.hpp"
#include "player/platform_map.hpp"
#include "player/player.hpp"
#include "player/walk_steps.hpp"

namespace qolt {

namespace {

float stick_reading(Pc& pc) { return static_cast<float>(pc.stick(0)); }

bool pushed(const GameState& s, walk::Push push) {
  switch (push) {
    case walk::Push::right: return s.stick_x > s.stick_x_rest + stick::dead_band;
    case walk::Push::left: return s.stick_x < s.stick_x_rest - stick::dead_band;
    case walk::Push::run_left: return s.button_a != 0 && s.stick_x < stick::far_low;
    case walk::Push::run_right: return s.button_a != 0 && s.stick_x > stick::far_high;
  }
  return false;
}

void walk_steps(Game& g, std::span<const walk::Step> steps) {
  GameState& s = g.s;
  for (const walk::Step& step : steps) {
    if (s.joystick_on != 1 || !pushed(s, step.push)) continue;
    s.player_x = s.player_x + step.move;
    s.player_dir = step.facing;
    if (step.only_right_of_0 && !(s.player_x > 0)) continue;
    place_figure(g, step.picture, s.player_x, s.player_y - step.lift);
    switch (step.edge) {
      case walk::EdgeRule::none: break;
      case walk::EdgeRule::wrap_right:
        if (s.player_x > platform_map::right_edge_x) wrap_player(g, SpriteId::p1_right, Edge::right);
        break;
      case walk::EdgeRule::wrap_left:
        if (s.player_x < platform_map::left_edge_x) wrap_player(g, SpriteId::p1_left, Edge::left);
        break;
      case walk::EdgeRule::stop_right:
        if (s.player_x > platform_map::right_edge_x) s.player_x = platform_map::right_edge_x;
        break;
    }
  }
}

bool standing_on_a_level(const GameState& s) {
  const auto& heights = platform_map::resting_heights;
  return std::find(heights.begin(), heights.end(), s.player_y) != heights.end();
}

// The standing picture for the current facing.
void stand(Game& g) {
  const GameState& s = g.s;
  if (s.player_dir == "R") place_figure(g, SpriteId::p1_right, s.player_x, s.player_y);
  if (s.player_dir == "L") place_figure(g, SpriteId::p1_left, s.player_x, s.player_y);
}

// After a jump or a fall the figure can stand a few pixels past an edge: it is put back on it.
void keep_within_edges(GameState& s) {
  if (s.player_x < platform_map::left_edge_x) s.player_x = platform_map::left_edge_x;
  if (s.player_x > platform_map::right_edge_x) s.player_x = platform_map::right_edge_x;
}

// Walked off a platform end, the figure falls. Each fall lands before the next test looks at
// the position.
void step_off_platform_ends(Game& g) {
  GameState& s = g.s;
  for (const platform_map::Spot& spot : platform_map::step_offs) {
    if (platform_map::at(spot, s.player_x, s.player_y)) fall(g);
  }
  // A kick made in the air (touching an overturned enemy during a jump or a fall) goes straight
  // on to the next pass of play and leaves the figure where it was hit. It would hang there, at
  // no level, walking on air; it falls to the level below instead.
  if (!standing_on_a_level(s)) fall(g);
}

// The standing pose with the stick near its rest. Each test measures the stick afresh for its
// second comparison, whatever the first one gave.
void stand_at_rest(Game& g) {
  GameState& s = g.s;
  float fresh = stick_reading(g.pc);
  if (s.stick_x < s.stick_x_rest + stick::dead_band && fresh > s.stick_x_rest - stick::dead_band &&
      s.player_dir == "R") {
    place_figure(g, SpriteId::p1_right, s.player_x, s.player_y);
  }
  fresh = stick_reading(g.pc);
  if (s.stick_x < s.stick_x_rest + stick::dead_band && fresh > s.stick_x_rest - stick::dead_band &&
      s.player_dir == "L") {
    place_figure(g, SpriteId::p1_left, s.player_x, s.player_y);
  }
}

}  // namespace

void player_frame(Game& g) {
  GameState& s = g.s;
  Pc& pc = g.pc;

  check_enemy_contact(g);

  // The inputs are read whether a joystick was found or not.
  s.stick_x = stick_reading(pc);
  s.button_a = static_cast<float>(pc.button(0));
  s.button_b = static_cast<float>(pc.button(4));
  s.key = pc.read_key();

  keep_within_edges(s);
  if (s.player_y == platform_map::middle_platform_landed_y) s.player_y = platform_map::middle_platform_y;
  step_off_platform_ends(g);
  if (s.joystick_on == 1) stand_at_rest(g);

  walk_steps(g, walk::before_update);

  if (s.joystick_on == 1) {
    s.stick_x = stick_reading(pc);
    s.button_a = static_cast<float>(pc.button(0));
    if (pc.button(4) != 0) jump(g);
  }

  update_world(g);

  // Standing pose when no key was waiting (the last key read: a jump or fall of this frame reads
  // keys too).
  if (s.key.empty()) stand(g);

  check_enemy_contact(g);

  s.key = pc.read_key();
  if (is_quit_key(s.key)) quit_to_menu(g);

  // The second reading clears both latches; the walk steps after it do not look at button A.
  s.stick_x = stick_reading(pc);
  s.button_a = static_cast<float>(pc.button(0));
  s.button_b = static_cast<float>(pc.button(4));

  walk_steps(g, walk::after_update);

  // Both sides of the test are evaluated, as the game's own test does: the latch is read (and
  // cleared) with or without a joystick.
  const bool jump_pressed = pc.button(4) != 0;
  if (s.joystick_on == 1 && jump_pressed) jump(g);

  keep_within_edges(s);

  check_enemy_contact(g);
}

}  // namespace qolt
