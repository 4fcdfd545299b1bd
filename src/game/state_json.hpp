#pragma once
// The game state as one JSON object: every field under its name, plus the update count, the
// machine time and the screen mode (and, in text mode, the text rows).
#include <string>

#include "game/game.hpp"

namespace qolt {

std::string state_json(const Game& g, bool with_text);
// The same, appended to `out` (a trace appends line after line to one buffer).
void append_state_json(std::string& out, const Game& g, bool with_text);

// The exact decimal value of a single-precision number ("70.99994659423828125"): every digit,
// no exponent, no trailing zeros, "0" for both zeros and "null" for infinities and NaN.
std::string exact_decimal(float v);
// The same, appended to `out`.
void append_exact_decimal(std::string& out, float v);

}  // namespace qolt
