#pragma once
// The fireball's four turning pictures by frame: as the frame counts up 1, 2, 3, 4 the ball
// shows fireball_4, fireball_3, fireball_2, fireball_1.
#include <array>

#include "platform/catalogue.hpp"

namespace qolt {

inline constexpr std::array<SpriteId, 4> fireball_pictures{
    SpriteId::fireball_4, SpriteId::fireball_3, SpriteId::fireball_2, SpriteId::fireball_1};

}  // namespace qolt
