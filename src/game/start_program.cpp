// Where the program begins: the tunes, the joystick's rest position, the top score, the opening
// animation over the maker's name, and the pictures of the game.
#include <string>

#include "game/game.hpp"
#include "game/title_data.hpp"
#include "game/tunes.hpp"

namespace qolt {

namespace {

// Draws the whole lettering over the last frame, each letter in this frame's colour.
void draw_title_frame(Pc& pc, int frame) {
  const auto& colours = title_frame_colours[static_cast<std::size_t>(frame - 1)];
  for (std::size_t group = 0; group < title_strokes.size(); ++group) {
    std::string script = "C" + std::to_string(colours[group]);
    script += title_strokes[group];
    pc.draw(script);
  }
}

}  // namespace

void start_program(Game& g) {
  GameState& s = g.s;
  Pc& pc = g.pc;
  s.tune_1 = first_tune;
  s.tune_2 = phase_tune;

  // The stick's rest position; a missing joystick reads 0 on every axis.
  s.stick_x_rest = static_cast<float>(pc.stick(0));
  s.stick_y_rest = static_cast<float>(pc.stick(1));
  if (pc.stick(0) > 0) s.joystick_on = 1;

  s.top_score = 10000;
  pc.set_mode(ScreenMode::graphics256);

  // Forward run, paced by the clock: the mark is taken before each frame is drawn, so the
  // drawing counts towards the frame's wait. The last frame is held for two seconds.
  s.timer_mark = pc.clock();
  for (int frame = 1; frame <= title_frame_count; ++frame) {
    draw_title_frame(pc, frame);
    pc.wait_past(s.timer_mark, frame == title_frame_count ? 2.0f : 0.05f);
    s.timer_mark = pc.clock();
  }
  // The band runs back as fast as the frames can be drawn.
  for (int frame : title_reverse_frames) draw_title_frame(pc, frame);

  pc.clear_screen();
  pc.build_sprites();
  go_to(Routine::main_menu);
}

}  // namespace qolt
