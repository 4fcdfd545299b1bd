#pragma once
// How the game judges the joystick's readings (0..255).

namespace qolt::stick {

// Pushed: a reading more than `dead_band` away from the stick's rest reading. Walking, steering
// in the air and the menu's cursor go by this.
inline constexpr float dead_band = 10;

// Pushed far: a reading below `far_low` or above `far_high`, wherever the stick rests. Running
// (with button A held) and the options screen's moves go by this.
inline constexpr float far_low = 50;
inline constexpr float far_high = 99;

}  // namespace qolt::stick
