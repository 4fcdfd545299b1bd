#include "soak/program_watch.hpp"

#include "game/game.hpp"
#include "platform/screen.hpp"

namespace qolt::soak {

namespace {

constexpr Nanos ms = 1'000'000;

}  // namespace

const char* place_name(Place p) {
  switch (p) {
    case Place::startup: return "start-up";
    case Place::menu: return "main menu";
    case Place::options: return "options screen";
    case Place::play: return "play";
    case Place::quit: return "quit screen";
  }
  return "?";
}

// Only the menu loop steps colour 254's pulse; only play (and the menu's entry and exit)
// updates the world; the options screen does neither; the quit screen is the 80-column text.
std::optional<Move> ProgramWatch::look(const Game& game, const Screen& screen, Nanos now) {
  const GameState& s = game.s;
  const bool logo = s.logo_level_b != logo_b_ || s.logo_dir_b != logo_dir_b_;
  const bool world = game.world_updates != world_seen_;
  Place seen = place_;
  if (screen.mode() == ScreenMode::text && screen.text_columns() == 80) {
    seen = Place::quit;
  } else if (game.world_updates == 0) {
    seen = Place::startup;
  } else if (logo) {
    seen = Place::menu;
  } else if (world) {
    seen = Place::play;
  } else if (place_ == Place::menu && now - logo_moved_ >= 30 * ms && s.menu_choice == 4) {
    seen = Place::options;
  }
  if (logo) logo_moved_ = now;
  logo_b_ = s.logo_level_b;
  logo_dir_b_ = s.logo_dir_b;
  world_seen_ = game.world_updates;

  if (s.lives < lives_) ++counts_.lives_lost;
  if (s.phase > phase_ && phase_ >= 1) ++counts_.phases_won;
  if (s.kick_tally > kick_tally_) ++counts_.kicks;
  if (s.pow_hits > pow_hits_) ++counts_.pow_strikes;
  lives_ = s.lives;
  phase_ = s.phase;
  kick_tally_ = s.kick_tally;
  pow_hits_ = s.pow_hits;

  if (seen == place_) return std::nullopt;
  return enter(seen, game, now);
}

Move ProgramWatch::enter(Place to, const Game& game, Nanos now) {
  const Move move{place_, to, now - entered_};
  place_ = to;
  entered_ = now;
  if (to == Place::menu) ++counts_.menu_visits;
  if (to == Place::options) ++counts_.options_visits;
  if (to == Place::play && move.from == Place::menu) {
    // The menu's choice still names the game it started.
    if (game.s.menu_choice == 0) ++counts_.games_a;
    if (game.s.menu_choice == 1) ++counts_.games_b;
  }
  return move;
}

void ProgramWatch::sound(const SoundEntry& e) {
  // Within a tune the entries follow one another without a gap.
  if (place_ == Place::options && (!heard_any_ || e.start != sound_end_)) ++counts_.tunes_heard;
  heard_any_ = true;
  sound_end_ = e.start + e.duration;
}

}  // namespace qolt::soak
