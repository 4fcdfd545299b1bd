#pragma once
// The game's 24 pictures, painted by draw scripts and captured once at start-up.
#include <array>
#include <string_view>

#include "platform/sprite.hpp"

namespace qolt {

// In the order of the options screen's picture test (its numbers 0..23).
enum class SpriteId : int {
  fireball_1, fireball_2, fireball_3, fireball_4,
  enemy_a, enemy_c, enemy_b, enemy_d, enemy_flipped_a, enemy_flipped_b,
  p1_left, p1_left_tall, p1_right, p1_right_tall,
  p2_left, p2_left_tall, p2_right, p2_right_tall,
  pipe_left, pipe_right,
  pow_0, pow_1, pow_2,
  life_icon,
};
constexpr int sprite_count = 24;

std::string_view sprite_name(SpriteId id);

class SpriteCatalogue {
 public:
  SpriteCatalogue();
  const SpriteImage& operator[](SpriteId id) const { return images_[static_cast<std::size_t>(id)]; }
  SpriteImage& operator[](SpriteId id) { return images_[static_cast<std::size_t>(id)]; }
  bool operator==(const SpriteCatalogue&) const = default;

 private:
  std::array<SpriteImage, sprite_count> images_;
};

// Paints and captures all 24 pictures on the screen, in the game's build order. The screen is
// left holding the last picture built.
void build_catalogue(Screen& screen, SpriteCatalogue& catalogue);

}  // namespace qolt
