#pragma once
// The platform map: the one constant table of where player I rests, steps off a platform end,
// lands from a fall or a jump, and bumps its head while rising. Walking, falling and jumping all
// read it. Heights are the figure's top edge (player_y); every x limit is strict.
#include <span>

namespace qolt::platform_map {

// How a spot limits the figure's x.
enum class Span {
  any,      // every x
  between,  // lo < x < hi
  outside,  // x < lo or x > hi
  below,    // x < lo
  above,    // x > lo
};

// One spot: the figure's top at height y, with x limited by the span.
struct Spot {
  float y;
  Span span;
  float lo;
  float hi;
};

// True when a figure at (x, y) stands on the spot.
bool at(const Spot& spot, float x, float y);
// True when it stands on any of the spots.
bool at_any(std::span<const Spot> spots, float x, float y);

// The figure's x on a level stays within these two, both included: past the right one it comes
// in at the left; at the left one it stops (walking left it comes in at the right).
inline constexpr float left_edge_x = 3;
inline constexpr float right_edge_x = 290;
// 2 < x < 291: the figure lies within the edges (the test the game makes before it shows the
// figure in the air).
inline constexpr bool within_edges(float x) { return x > left_edge_x - 1 && x < right_edge_x + 1; }

// Where the figure starts a game and every phase: on the floor (floor_y) at this x.
inline constexpr float start_x = 40;

// Resting heights of the figure on each level (the upper ledges have two, 37 and 38).
inline constexpr float floor_y = 153;
inline constexpr float lower_ledge_y = 111;
inline constexpr float middle_platform_y = 73;
inline constexpr float middle_stub_y = 78;
inline constexpr float upper_ledge_y = 37;
inline constexpr float upper_ledge_low_y = 38;
// Where a jump onto the middle platform leaves the figure; the next player frame lifts it to 73.
inline constexpr float middle_platform_landed_y = 75;

// Every height at which the figure rests on a level.
extern const std::span<const float> resting_heights;

// The figure has walked off a platform end: tested by the player frame in this order, each
// against the position the tests before it left.
extern const std::span<const Spot> step_offs;
// Where a falling figure lands (the floor ends every fall).
extern const std::span<const Spot> fall_landings;
// Where a descending jump lands (a jump from the floor simply ends its descent at 153).
extern const std::span<const Spot> jump_landings;

// Where a rising figure bumps its head, by the platform above it, each tested in this order.
extern const std::span<const Spot> bumps_lower_ledges;     // from the floor
extern const std::span<const Spot> bumps_middle_platform;  // from a lower ledge
extern const std::span<const Spot> bumps_middle_stubs;     // from a lower ledge
extern const std::span<const Spot> bumps_upper_ledges;     // from the middle level

// Where a rising figure strikes the POW block from below (while it has strikes left).
extern const Spot pow_strike;

}  // namespace qolt::platform_map
