/*
 * Runs the program in a loop, going round again from the keyframe each RestoreRun carries, until
 * ProgramEnd or an error stop gives the exit status.
 */
#include "host/run_game.hpp"

#include <iostream>

#include "session/timeline.hpp"
#include "platform/errors.hpp"

namespace qolt {

int run_game(Pc& pc, Game& game, std::shared_ptr<const Keyframe> from) {
  for (;;) {
    try {
      if (from) restore_keyframe(game, *from);
      run_program(game, from ? from->at : ResumePoint{});
    } catch (const RestoreRun& restore) {
      from = restore.keyframe;
    } catch (const ProgramEnd& end) {
      return end.status;
    } catch (const IllegalFunctionCall& e) {
      std::cerr << e.what() << "\n";
      // A ProgramEnd thrown while the host shows the error is swallowed, so the status stays 1.
      try {
        pc.host().error_stop(pc, e.what());
      } catch (const ProgramEnd&) {
      }
      return 1;
    }
  }
}

}  // namespace qolt
