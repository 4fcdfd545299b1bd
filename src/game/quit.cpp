// The quit screen: the maker's other games in the 80-column text mode, then any key ends the
// program.
#include "game/game.hpp"
#include "platform/errors.hpp"

namespace qolt {

void quit_screen(Game& g) {
  Pc& pc = g.pc;
  // The text mode is as wide as the mode before it: going through the two-colour mode gives
  // 80 columns.
  pc.set_mode(ScreenMode::graphics2);
  pc.set_mode(ScreenMode::text);
  pc.set_text_colour(4);
  pc.print_text(" TRY THESE OTHER EXCITING GAMES FROM ZENTRAVEX:", true);
  pc.print_text("", true);
  pc.print_text("", true);
  pc.set_text_colour(5);
  pc.print_text(" QOLT 2                                   ZOOP!", true);
  pc.print_text(" GRAND PRIZE SKITTLES                     VORTEX", true);
  pc.print_text(" DASH ACE                                 QOLT SUMS", true);
  pc.print_text("", true);
  pc.print_text("", true);
  pc.print_text("                         PRESS ANY KEY", true);
  quit_wait(g);
}

void quit_wait(Game& g) {
  do {
    resume_point(g, {Routine::quit_screen, ResumePoint::Where::quit_wait});
    g.s.key = g.pc.read_key();
  } while (g.s.key.empty());
  throw ProgramEnd{0};
}

}  // namespace qolt
