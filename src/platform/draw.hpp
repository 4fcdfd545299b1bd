#pragma once
// The drawing-command language: a string of one-letter commands that moves the pen over the
// screen, drawing lines and fills.
#include <string_view>

#include "platform/screen.hpp"

namespace qolt {

// Runs one draw script. An invalid command is refused with IllegalFunctionCall at that
// command; what was drawn before it stays drawn. Charges machine time for what it paints.
void draw(Screen& screen, std::string_view script);

}  // namespace qolt
