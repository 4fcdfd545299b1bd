// Builds the game's 24 pictures: each is painted by its draw scripts and captured once.
#include "platform/catalogue.hpp"

#include "platform/catalogue_scripts.hpp"
#include "platform/draw.hpp"

namespace qolt {

// Turns the table of build steps into stored pictures: build_catalogue paints each step on the one
// shared screen and captures it into the image that step names. Images are held in SpriteId order,
// so the constructor's three 400s fall on pow_0 to pow_2.
SpriteCatalogue::SpriteCatalogue()
    : images_{SpriteImage(800), SpriteImage(800), SpriteImage(800), SpriteImage(800), SpriteImage(800),
              SpriteImage(800), SpriteImage(800), SpriteImage(800), SpriteImage(800), SpriteImage(800),
              SpriteImage(800), SpriteImage(800), SpriteImage(800), SpriteImage(800), SpriteImage(800),
              SpriteImage(800), SpriteImage(800), SpriteImage(800), SpriteImage(800), SpriteImage(800),
              SpriteImage(400), SpriteImage(400), SpriteImage(400), SpriteImage(800)} {}

std::string_view sprite_name(SpriteId id) {
  // Must keep the order of SpriteId, enemy_c before enemy_b, as the id is the index, with no range
  // check.
  static constexpr std::string_view names[sprite_count] = {
      "fireball_1", "fireball_2", "fireball_3", "fireball_4", "enemy_a", "enemy_c", "enemy_b", "enemy_d",
      "enemy_flipped_a", "enemy_flipped_b", "p1_left", "p1_left_tall", "p1_right", "p1_right_tall",
      "p2_left", "p2_left_tall", "p2_right", "p2_right_tall", "pipe_left", "pipe_right",
      "pow_0", "pow_1", "pow_2", "life_icon"};
  return names[static_cast<int>(id)];
}

const BuildStep& build_step(SpriteId image) {
  // Searched rather than indexed because build order differs from SpriteId order: enemy_b is id 6
  // but step 5, counting from 0.
  for (const BuildStep& step : build_steps) {
    if (step.image == image) return step;
  }
  return build_steps.front();  // every image has its step; see the catalogue tests
}

void build_catalogue(Screen& screen, SpriteCatalogue& catalogue) {
  // Step order matters where clears is 0: pow_2 needs pow_1 still on the screen, and life_icon,
  // with no scripts either, skips both loops and captures rows 5 to 15 of p1_right_tall.
  for (const BuildStep& step : build_steps) {
    for (int i = 0; i < step.clears; ++i) screen.clear_screen();
    for (int i = 0; i < step.script_count; ++i) draw(screen, step.scripts[static_cast<std::size_t>(i)]);
    capture(screen, step.box.x1, step.box.y1, step.box.x2, step.box.y2, catalogue[step.image]);
  }
}

}  // namespace qolt
