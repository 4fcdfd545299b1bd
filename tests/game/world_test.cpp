// The world update: the field it draws, the counts at which enemies and the fireball come, the
// fireball's crossings and contact test, and what a frozen world still does.
#include <gtest/gtest.h>

#include <optional>

#include "support/test_host.hpp"

namespace qolt {
namespace {

using testing::GameBench;

// A phase just started, with the player far from everything.
struct World : GameBench {
  World() {
    GameState& s = g.s;
    s.player_x = 1000, s.player_y = 1000;
    s.enemy1_dir = "R", s.enemy2_dir = "L";
    s.fireball_x = 0, s.fireball_y = 40;
    s.lives = 2;
  }
  void update(int calls = 1) {
    for (int k = 0; k < calls; ++k) update_world(g);
  }
  // Where an update went on to, or nothing.
  std::optional<Routine> update_to() {
    try {
      update_world(g);
    } catch (const Transfer& t) {
      return t.to;
    }
    return std::nullopt;
  }
  bool shows(SpriteId id, int x, int y) const {
    const SpriteImage& image = pc.sprites()[id];
    for (int j = 0; j < image.height(); ++j)
      for (int i = 0; i < image.width(); ++i)
        if (pc.screen().pixel(x + i, y + j) != image.pixel(i, j)) return false;
    return true;
  }
  bool blank(int x, int y, int w, int h) const {
    for (int j = 0; j < h; ++j)
      for (int i = 0; i < w; ++i)
        if (pc.screen().pixel(x + i, y + j) != 0) return false;
    return true;
  }
};

TEST(WorldUpdate, DrawsTheLevelLines) {
  World w;
  w.update();
  const struct {
    int x, y;
    bool lit;
  } points[] = {
      {0, 178, true},   {319, 178, true},  {0, 138, true},   {106, 138, true}, {107, 138, false},
      {212, 138, false}, {213, 138, true}, {319, 138, true}, {0, 103, true},   {40, 103, true},
      {41, 103, false}, {79, 98, false},   {80, 98, true},   {240, 98, true},  {241, 98, false},
      {279, 103, false}, {280, 103, true}, {319, 103, true}, {106, 63, true},  {107, 63, false},
      {213, 63, true},  {0, 86, false},
  };
  for (const auto& p : points) {
    EXPECT_EQ(w.pc.screen().pixel(p.x, p.y), p.lit ? 9 : 0) << p.x << "," << p.y;
  }
}

TEST(WorldUpdate, ThePowBlockShowsItsHits) {
  const struct {
    float hits;
    std::optional<SpriteId> picture;
  } cases[] = {{0, SpriteId::pow_0}, {1, SpriteId::pow_1}, {2, SpriteId::pow_2}, {3, std::nullopt}, {4, std::nullopt}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hits);
    World w;
    w.g.s.pow_hits = c.hits;
    w.update();
    if (c.picture) {
      EXPECT_TRUE(w.shows(*c.picture, 150, 130));
    } else {
      EXPECT_TRUE(w.blank(150, 130, 17, 12));
    }
  }
}

TEST(WorldUpdate, Colour255PulsesUpAndDown) {
  const struct {
    float level, dir, level_after, dir_after;
  } cases[] = {{0, 1, 1, 0}, {10, 0, 11, 0}, {62, 0, 63, 0}, {63, 0, 62, 1}, {30, 1, 29, 1}, {1, 1, 0, 1}};
  for (const auto& c : cases) {
    World w;
    w.g.s.logo_level_a = c.level, w.g.s.logo_dir_a = c.dir;
    w.update();
    EXPECT_EQ(w.g.s.logo_level_a, c.level_after) << c.level;
    EXPECT_EQ(w.g.s.logo_dir_a, c.dir_after) << c.level;
    EXPECT_EQ(w.pc.screen().palette()[255], (Rgb6{static_cast<std::uint8_t>(c.level_after), 0, 0}));
  }
}

TEST(WorldUpdate, OneLifeIconPerSpareLife) {
  for (const float lives : {0.0f, 1.0f, 2.0f, 4.0f}) {
    SCOPED_TRACE(lives);
    World w;
    w.g.s.lives = lives;
    w.update();
    for (int i = 0; i < 4; ++i) {
      const int x = 40 + 20 * i;
      if (static_cast<float>(i) < lives) {
        EXPECT_TRUE(w.shows(SpriteId::life_icon, x, 0)) << x;
      } else {
        EXPECT_TRUE(w.blank(x, 0, 24, 11)) << x;
      }
    }
  }
}

// Enemy 2 comes at the 20th call and enemy 1 at the 30th, each taking its first step at once.
TEST(WorldUpdate, EnemiesEnterAtTheirCounts) {
  World w;
  GameState& s = w.g.s;
  w.update(19);
  EXPECT_EQ(s.enemy2_on, 0);
  w.update();
  EXPECT_EQ(s.enemy2_on, 1);
  EXPECT_EQ(s.enemy2_x, 288);
  EXPECT_EQ(s.enemy2_y, 46);
  w.update(9);
  EXPECT_EQ(s.enemy1_on, 0);
  EXPECT_EQ(s.enemy2_x, 288 - 18);
  w.update();
  EXPECT_EQ(s.enemy1_on, 1);
  EXPECT_EQ(s.enemy1_x, 12);
  EXPECT_EQ(s.enemy1_y, 46);
  EXPECT_EQ(s.phase_ticks, 30);
}

TEST(WorldUpdate, TheFireballIsEnabledByTheVariantsCount) {
  const struct {
    const char* what;
    float menu_choice, ticks_before;
    float on_after;
  } cases[] = {
      {"game A at 500", 0, 499, 1},
      {"game A at 200", 0, 199, 0},
      {"game B at 200", 1, 199, 1},
      {"game B at 500", 1, 499, 0},
      {"game A at 501", 0, 500, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    World w;
    GameState& s = w.g.s;
    s.menu_choice = c.menu_choice, s.phase_ticks = c.ticks_before;
    w.update();
    EXPECT_EQ(s.fireball_on, c.on_after);
    EXPECT_EQ(s.fireball_x, 2 * c.on_after) << "drawn at 0 and moved in the same call";
  }
}

TEST(WorldUpdate, FireballCrossesAtFourHeightsInTurn) {
  World w;
  GameState& s = w.g.s;
  s.fireball_on = 1;
  s.fireball_state = 0;
  s.phase_ticks = 1000;
  w.update();
  EXPECT_EQ(s.fireball_state, 1);
  EXPECT_EQ(s.fireball_y, 40);
  w.update(153);
  EXPECT_EQ(s.fireball_x, 308);
  w.update();
  EXPECT_EQ(s.fireball_x, 0) << "the crossing ends on reaching 310";
  EXPECT_EQ(s.fireball_state, 2);
  EXPECT_TRUE(w.blank(308, 40, 11, 11)) << "its last picture is removed";
  const float heights[] = {80, 155, 110, 40, 80};
  for (const float y : heights) {
    SCOPED_TRACE(y);
    w.update();
    EXPECT_EQ(s.fireball_y, y);
    EXPECT_EQ(s.fireball_x, 2);
    w.update(154);
  }
}

// The turning goes on frozen or not, the ball's frame running 1..4; frames show fireball_4 .. _1.
TEST(WorldUpdate, FireballTurnsOnePictureACall) {
  World w;
  GameState& s = w.g.s;
  s.fireball_on = 1, s.fireball_state = 1, s.fireball_x = 100, s.phase_ticks = 1000;
  const SpriteId shown[] = {SpriteId::fireball_4, SpriteId::fireball_3, SpriteId::fireball_2, SpriteId::fireball_1,
                            SpriteId::fireball_4};
  for (const SpriteId id : shown) {
    const float x = s.fireball_x;
    w.update();
    EXPECT_TRUE(w.shows(id, static_cast<int>(x), 40));
  }
  EXPECT_EQ(s.fireball_frame, 1);
}

// After a life lost in the third crossing the ball goes on from state 5, at its rest height.
TEST(WorldUpdate, ACrossingCutShortCarriesOnAtHeight40) {
  World w;
  GameState& s = w.g.s;
  s.fireball_state = 5, s.menu_choice = 1, s.phase_ticks = 199;
  w.update();
  EXPECT_EQ(s.fireball_y, 40);
  w.update(154);
  w.update();
  EXPECT_EQ(s.fireball_y, 110);
  w.update(155);
  EXPECT_EQ(s.fireball_y, 40);
  EXPECT_EQ(s.fireball_state, 1);
}

struct FireballContactCase {
  float player_x, player_y;
  bool caught;
};

// Not yet enabled, the ball rests at (0, 40) and is not drawn, but still catches a player whose
// x is below 5 and whose y lies between 16 and 42.
TEST(WorldUpdate, TheRestingFireballCatchesAPlayerNearIt) {
  const FireballContactCase cases[] = {
      {4, 30, true},  {5, 30, false}, {-16, 30, true}, {-17, 30, false},
      {3, 17, true},  {3, 16, false}, {3, 41, true},   {3, 42, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.player_x << "," << c.player_y);
    World w;
    w.g.s.player_x = c.player_x, w.g.s.player_y = c.player_y;
    const auto to = w.update_to();
    EXPECT_EQ(to.has_value(), c.caught);
    if (to) {
      EXPECT_EQ(*to, Routine::player_caught);
    }
    EXPECT_TRUE(w.blank(0, 40, 11, 11)) << "not drawn";
  }
}

// The call that ends a crossing tests contact with the ball back at x 0 of the old height.
TEST(WorldUpdate, TheEndOfACrossingTestsAtX0OfTheOldHeight) {
  const FireballContactCase cases[] = {{0, 70, true}, {0, 145, false}, {300, 70, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.player_x << "," << c.player_y);
    World w;
    GameState& s = w.g.s;
    s.fireball_on = 1, s.fireball_state = 3, s.fireball_x = 308, s.fireball_y = 80, s.phase_ticks = 1000;
    s.player_x = c.player_x, s.player_y = c.player_y;
    EXPECT_EQ(w.update_to().has_value(), c.caught);
    EXPECT_EQ(s.fireball_x, 0);
    EXPECT_EQ(s.fireball_y, 80);
  }
}

TEST(WorldUpdate, AFrozenWorldIsDrawnButNothingMoves) {
  World w;
  GameState& s = w.g.s;
  s.world_frozen = 1;
  s.phase_ticks = 1000, s.logo_level_a = 20;
  s.fireball_on = 1, s.fireball_state = 1, s.fireball_x = 100, s.fireball_frame = 4;
  s.enemy1_on = 1, s.enemy1_x = 50, s.enemy1_y = 121;
  s.enemy2_on = 1, s.enemy2_x = 250, s.enemy2_y = 121;
  s.player_x = 100, s.player_y = 35;  // on the fireball and no contact test
  EXPECT_FALSE(w.update_to().has_value());
  EXPECT_EQ(s.fireball_x, 100);
  EXPECT_EQ(s.fireball_frame, 1) << "still turning";
  EXPECT_TRUE(w.shows(SpriteId::fireball_4, 100, 40));
  EXPECT_EQ(s.enemy1_x, 50);
  EXPECT_EQ(s.enemy2_x, 250);
  EXPECT_EQ(s.phase_ticks, 1001);
  EXPECT_EQ(s.logo_level_a, 21);
  EXPECT_EQ(w.pc.screen().pixel(0, 178), 9);

  // Entries still happen while frozen; the enemy then waits at its pipe.
  s.phase_ticks = 19;
  w.update();
  EXPECT_EQ(s.enemy2_x, 290);
  EXPECT_EQ(s.enemy2_y, 44);
}

// Enemy 2 steps before enemy 1, both after the fireball's contact test.
TEST(WorldUpdate, StepsEnemy2ThenEnemy1) {
  World w;
  GameState& s = w.g.s;
  s.phase_ticks = 1000;
  s.enemy1_on = 1, s.enemy1_x = 100, s.enemy1_y = 121;
  s.enemy2_on = 1, s.enemy2_x = 105, s.enemy2_y = 125, s.enemy2_flipped = 1;
  s.player_x = 100, s.player_y = 121 + 8;  // touching both: enemy 2 is stepped first
  EXPECT_EQ(w.update_to(), Routine::kick_enemy2);
  s.enemy2_x = 200;
  EXPECT_EQ(w.update_to(), Routine::player_caught);
  s.player_x = 0, s.player_y = 30;  // touching the resting fireball too
  s.enemy1_x = 10, s.enemy1_y = 30;
  EXPECT_EQ(w.update_to(), Routine::player_caught);
  EXPECT_EQ(s.enemy1_x, 10) << "the fireball's test comes before the steps";
}

}  // namespace
}  // namespace qolt
