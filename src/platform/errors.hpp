#pragma once
// The two ways the emulated program stops, besides running on.
#include <stdexcept>

namespace qolt {

// Any argument outside its range, an invalid draw script or tune string: the program has no
// error handler, so this ends it with the message shown (exit status 1).
struct IllegalFunctionCall : std::runtime_error {
  IllegalFunctionCall() : std::runtime_error("Illegal function call") {}
};

// The program ends normally: the quit screen took its key, the window was closed, a headless
// script said `end`. Only main catches it.
struct ProgramEnd {
  int status = 0;
};

}  // namespace qolt
