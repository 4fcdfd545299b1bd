#pragma once
// A stand-in for the game on a session's stack, for tests of what drives the session: `work`
// (when given) is called every 100 µs of machine time, which otherwise only passes, so that
// what the driver does is all there is.
#include <functional>

#include "session/session.hpp"

namespace qolt::testing {

inline Session::Program stand_in(std::function<void(Game&)> work = {}) {
  return [work](Game& g) {
    for (;;) {
      if (work) work(g);
      g.pc.time().charge(100'000);
    }
  };
}

}  // namespace qolt::testing
