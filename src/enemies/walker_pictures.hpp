#pragma once
// What an enemy shows in each half of its step. An upright enemy shows two walking poses a step;
// one on its back shows its overturned picture once, in the second half.
#include <optional>

#include "platform/catalogue.hpp"

namespace qolt {

struct HalfStepPictures {
  SpriteId walking_right;
  SpriteId walking_left;
  std::optional<SpriteId> overturned_right;  // none: an overturned enemy is not drawn then
  std::optional<SpriteId> overturned_left;
  // Removed at a wrap: the pose the other half-step leaves at the screen edge.
  SpriteId left_at_right_edge;  // found at x 299 when the enemy walks off the right edge
  SpriteId left_at_left_edge;   // found at x 0 when it walks off the left edge
};

inline constexpr HalfStepPictures first_half_step{
    SpriteId::enemy_d, SpriteId::enemy_c, std::nullopt, std::nullopt, SpriteId::enemy_b, SpriteId::enemy_a};

inline constexpr HalfStepPictures second_half_step{
    SpriteId::enemy_b,         SpriteId::enemy_a, SpriteId::enemy_flipped_a, SpriteId::enemy_flipped_b,
    SpriteId::enemy_d,         SpriteId::enemy_c};

}  // namespace qolt
