#pragma once
// Play for the benchmarks: the menu and game A, walking both ways, jumping and running, over
// and over (a game over goes back to the menu, and game A is chosen again), from a fixed
// sequence, as a script's events.
#include <cstdint>
#include <sstream>
#include <vector>

#include "host/headless/script.hpp"

namespace qolt::bench {

inline std::vector<qolt::ScriptEvent> play_for(double seconds) {
  std::ostringstream script;
  script.precision(12);
  script << "0 joystick 75 75\n";
  std::uint32_t r = 12345;
  auto next = [&r] { return r = r * 1664525u + 1013904223u; };
  for (double t = 4; t + 1.5 < seconds; t += 1.5) {
    script << t << " key space\n";  // chooses game A whenever the menu is up
    script << t + 0.1 << (next() % 2 ? " joystick 130 75\n" : " joystick 20 75\n");
    script << t + 0.4 << " button b down\n" << t + 0.7 << " button b up\n";
    if (next() % 4 == 1) script << t + 0.8 << " button a down\n" << t + 1.3 << " button a up\n";
  }
  script << seconds << " end\n";
  std::vector<qolt::ScriptEvent> events;
  qolt::ScriptError error;
  if (!qolt::parse_script(script.str(), events, error)) events.clear();
  return events;
}

}  // namespace qolt::bench
