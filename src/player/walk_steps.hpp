#pragma once
// The walk steps of the player frame: four before the frame's world update (W1..W4) and four
// after it (W5..W8). With the stick pushed (beyond its rest reading by more than
// stick::dead_band) a frame moves the figure 6 pixels (W1 or W2, then W5 and W7, or W6 and W8);
// holding button A with the stick pushed far (below stick::far_low or above stick::far_high)
// adds 2 more.
#include <array>

#include "platform/catalogue.hpp"

namespace qolt::walk {

// What the stick must do for the step to be taken.
enum class Push {
  right,      // stick_x > rest + dead band
  left,       // stick_x < rest - dead band
  run_left,   // button A and stick_x < far_low
  run_right,  // button A and stick_x > far_high
};

// What happens at the screen edge after the picture is placed.
enum class EdgeRule {
  none,
  wrap_right,  // x past the right edge: in at the left edge
  wrap_left,   // x past the left edge: in at the right edge
  stop_right,  // x past the right edge: x becomes the right edge
};

struct Step {
  Push push;
  float move;
  const char* facing;
  SpriteId picture;
  float lift;           // the picture is placed this much higher than player_y
  bool only_right_of_0;  // placement and edge rule only while x > 0
  EdgeRule edge;
};

inline constexpr std::array<Step, 4> before_update{{
    {Push::right, 2, "R", SpriteId::p1_right, 0, false, EdgeRule::wrap_right},        // W1
    {Push::left, -2, "L", SpriteId::p1_left, 0, false, EdgeRule::wrap_left},          // W2
    {Push::run_left, -2, "L", SpriteId::p1_left_tall, 1, false, EdgeRule::none},      // W3
    {Push::run_right, 2, "R", SpriteId::p1_right_tall, 1, false, EdgeRule::none},     // W4
}};

inline constexpr std::array<Step, 4> after_update{{
    {Push::right, 2, "R", SpriteId::p1_right, 0, false, EdgeRule::wrap_right},        // W5
    {Push::left, -2, "L", SpriteId::p1_left, 0, true, EdgeRule::wrap_left},           // W6
    {Push::right, 2, "R", SpriteId::p1_right_tall, 1, false, EdgeRule::stop_right},   // W7
    {Push::left, -2, "L", SpriteId::p1_left_tall, 1, true, EdgeRule::wrap_left},      // W8
}};

}  // namespace qolt::walk
