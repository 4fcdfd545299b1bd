#include "host/run_game.hpp"

#include <iostream>

#include "platform/errors.hpp"

namespace qolt {

int run_game(Pc& pc, Game& game) {
  try {
    run_program(game);
  } catch (const ProgramEnd& end) {
    return end.status;
  } catch (const IllegalFunctionCall& e) {
    std::cerr << e.what() << "\n";
    try {
      pc.host().error_stop(pc, e.what());
    } catch (const ProgramEnd&) {
    }
    return 1;
  }
}

}  // namespace qolt
