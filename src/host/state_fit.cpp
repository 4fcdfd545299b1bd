#include "host/state_fit.hpp"

#include <algorithm>
#include <array>
#include <vector>

#include "game/tunes.hpp"
#include "host/state_schema.hpp"

namespace qolt {

namespace {

// The routine that each resume point other than a routine's start belongs to.
bool point_fits(ResumePoint at) {
  switch (at.where) {
    case ResumePoint::Where::start: return true;
    case ResumePoint::Where::menu_pass: return at.routine == Routine::main_menu;
    case ResumePoint::Where::options_pass: return at.routine == Routine::options_screen;
    case ResumePoint::Where::quit_wait: return at.routine == Routine::quit_screen;
  }
  return false;
}

class SilentHost final : public Host {
 public:
  Nanos sync(Pc&, Nanos) override { return INT64_MAX; }
};

// The music settings a run can have: the PC's own at start-up, and what playing the game's two
// tunes, in any order and as often as it likes, leaves of them (the tunes set the length, the
// octave and the articulation, and carry them over to the next tune).
const std::vector<MusicState>& music_settings_the_game_makes() {
  static const std::vector<MusicState> reached = [] {
    std::vector<MusicState> found{MusicState{}};
    for (std::size_t i = 0; i < found.size(); ++i) {
      for (std::string_view tune : {first_tune, phase_tune}) {
        SilentHost host;
        MachineTime time(0, 1.0);
        MusicPlayer player;
        MusicPlayerState start;
        start.music = found[i];
        player.restore(start);
        player.play(tune, time, host);
        if (std::find(found.begin(), found.end(), player.state()) == found.end()) found.push_back(player.state());
      }
    }
    return found;
  }();
  return reached;
}

bool is_direction(const std::string& d) { return d.empty() || d == "R" || d == "L"; }

// The fireball crosses level with the top platforms, the middle platform, the floor and the
// lower platforms; the menu puts it at 0.
bool is_fireball_height(float y) { return y == 0 || y == 40 || y == 80 || y == 155 || y == 110; }

std::string joystick_misfit(const JoystickState& j, const PcState& pc) {
  // Joystick B is never attached: its axes read 0 and its buttons are never down.
  if (j.readings[2] != 0 || j.readings[3] != 0) return "joystick B reads a position";
  if (j.down[1] || j.down[3] || j.latches[1] || j.latches[3]) return "joystick B holds a button";
  // Until the game first reads the port nothing is sampled: no latch, no tick looked for.
  if (!j.sampling && (j.next_tick != JoystickState::unknown || std::any_of(j.latches.begin(), j.latches.end(), [](bool l) { return l; })))
    return "the buttons sampled before the game reads them";
  if (j.sampled_to < 0 || j.sampled_to > pc.now) return "the buttons sampled at another time than the keyframe's";
  // A tick looked for is the first one after the last sampling.
  if (j.next_tick != JoystickState::unknown &&
      j.next_tick != MachineTime(pc.config.start_time_of_day, pc.config.speed).next_tick_after(j.sampled_to))
    return "the buttons' next tick is no tick";
  return {};
}

}  // namespace

std::string state_misfit(const Keyframe& k) {
  const GameState& s = k.game;
  const PcState& pc = k.pc;
  if (!point_fits(k.at)) return "a resume point of another routine";

  if (k.at.routine == Routine::start_program) {
    // The very start: nothing has happened yet.
    if (!(s == GameState{}) || k.world_updates != 0) return "a game under way at the program's start";
    if (state_schema::pictures_kind(pc.sprites) != state_schema::no_pictures) return "pictures before start-up built them";
    if (pc.screen.mode != ScreenMode::text || pc.screen.columns != 40) return "a screen mode the program does not start in";
  } else {
    // Start-up sets the tunes, the top score and the pictures, and none of them changes again
    // but the top score, which only grows.
    if (s.tune_1 != first_tune || s.tune_2 != phase_tune) return "a tune that is not one of the game's";
    if (!(s.top_score >= 10000)) return "a top score below the one start-up sets";
    if (state_schema::pictures_kind(pc.sprites) != state_schema::built_pictures) return "pictures the game never makes";
    // The game runs on the 256-colour screen; only the quit screen waits in 80-column text.
    const bool quit_text = k.at.where == ResumePoint::Where::quit_wait;
    if (quit_text ? pc.screen.mode != ScreenMode::text || pc.screen.columns != 80 : pc.screen.mode != ScreenMode::graphics256)
      return "a screen mode the routine does not run in";
  }
  if (!is_direction(s.enemy1_dir) || !is_direction(s.enemy2_dir) || !is_direction(s.player_dir))
    return "a direction that is neither R nor L";
  if (!s.key.empty() && !state_schema::is_key(s.key)) return "a key that is no key";
  if (!is_fireball_height(s.fireball_y)) return "a height the fireball never crosses at";
  // Play runs only in a world that moves: the lost life and the kicks freeze it and let go of it
  // before play goes on.
  if (k.at.routine == Routine::main_loop && s.world_frozen != 0) return "a frozen world in play";

  const std::vector<MusicState>& settings = music_settings_the_game_makes();
  if (std::find(settings.begin(), settings.end(), pc.music.music) == settings.end())
    return "music settings the game's tunes never make";
  // Both tunes play in the foreground: each has started all its notes when it returns.
  if (!pc.music.waiting.empty()) return "notes waiting to be played";
  return joystick_misfit(pc.joystick, pc);
}

}  // namespace qolt
