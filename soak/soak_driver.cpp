#include "soak/soak_driver.hpp"

#include <algorithm>
#include <array>
#include <cinttypes>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "game/game.hpp"
#include "game/state_json.hpp"
#include "host/input_event.hpp"
#include "host/recording.hpp"
#include "host/script_words.hpp"
#include "platform/errors.hpp"
#include "platform/pc.hpp"
#include "soak/rng.hpp"

namespace qolt::soak {

namespace {

constexpr Nanos ms = 1'000'000;
constexpr Nanos sec = 1'000'000'000;
constexpr Nanos minute = 60 * sec;

// Script names of keys that do nothing in particular where they are pressed.
constexpr std::array<const char*, 24> stray_keys{"a", "x", "z", "m", "p", "0", "1", "3", "5", "7", "9", "w", "+", "*",
                                                  "enter", "escape", "backspace", "tab", "up", "down", "left",
                                                  "right", "f1", "f10"};
// Anything at all, for the quit screen and start-up.
constexpr std::array<const char*, 16> any_keys{"space", "Q", "q", "2", "8", "4", "6", "a", "enter", "escape",
                                                "f5", "up", "down", "9", "0", "tab"};

enum class Place { startup, menu, options, play, quit };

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

// Thrown by the host when the soak's hours are done (mid-run), and when a run makes no progress.
struct TimeUp {};
struct Stuck {
  std::string what;
};

// What all runs add up to.
struct Totals {
  std::uint64_t trace_hash = fnv_offset;
  std::uint64_t sound_hash = fnv_offset;
  std::uint64_t world_updates = 0;
  Coverage coverage;
  bool checkpoint_taken = false;
  std::uint64_t checkpoint_hash = 0;
  std::uint64_t checkpoint_world_updates = 0;
};

// A run's clock at start-up as `--start-time` takes it, "HH:MM:SS.cc": runs start on a whole
// hundredth, so the nanoseconds past the hundredths are always zero.
std::string start_time_text(Nanos time_of_day) { return time_of_day_text(time_of_day).substr(0, 11); }

// The host of one run: hands the generated player's input to the PC at the machine times it
// chooses, hashes the trace and the sound, and watches where the program is.
class SoakHost final : public Host {
 public:
  SoakHost(std::uint64_t run_seed, Nanos time_up, Nanos checkpoint, Totals& totals, ScriptRecorder* recording)
      : rng_(run_seed), time_up_(time_up), checkpoint_(checkpoint), totals_(totals), recording_(recording) {
    budget_end_ = rng_.range(1 * minute, 20 * minute);
    joystick_ = rng_.chance(0.8);
    cx_ = static_cast<int>(rng_.range(55, 95));
    cy_ = static_cast<int>(rng_.range(55, 95));
    if (joystick_) {
      ++totals_.coverage.runs_with_joystick;
      joystick_at(0, cx_, cy_);
    } else if (rng_.chance(0.03)) {
      // A gamepad plugged in while the program runs: it was not found at start-up.
      joystick_at(rng_.range(5 * sec, budget_end_), cx_, cy_);
    }
  }

  void attach(Game& g) { game_ = &g; }
  Place place() const { return place_; }
  Nanos last_event_time() const { return last_applied_; }
  std::uint64_t run_hash() const { return run_hash_; }
  std::uint64_t run_updates() const { return run_updates_; }

  Nanos sync(Pc& pc, Nanos now) override {
    if (now >= time_up_) throw TimeUp{};
    if (!totals_.checkpoint_taken && now >= checkpoint_) {
      totals_.checkpoint_taken = true;
      totals_.checkpoint_hash = totals_.trace_hash;
      totals_.checkpoint_world_updates = totals_.world_updates;
    }
    apply_due(pc, now);
    if (now >= next_decision_) {
      decide(pc, now);
      apply_due(pc, now);
      next_decision_ = now + rng_.range(5 * ms, 25 * ms);
    }
    Nanos next = std::min(next_decision_, time_up_);
    if (!pending_.empty()) next = std::min(next, pending_.front().at);
    if (!totals_.checkpoint_taken) next = std::min(next, checkpoint_);
    return next;
  }

  void sound(const SoundEntry& e) override {
    const std::int64_t words[3] = {e.start, e.duration, static_cast<std::int64_t>(e.frequency * 1000.0)};
    totals_.sound_hash = fnv1a(totals_.sound_hash, words, sizeof words);
    // Within a tune the entries follow one another without a gap.
    if (place_ == Place::options && (!heard_any_ || e.start != sound_end_)) ++totals_.coverage.tunes_heard;
    heard_any_ = true;
    sound_end_ = e.start + e.duration;
  }

  void trace_point(Pc& pc) override {
    (void)pc;
    std::string line = state_json(*game_, false);
    line += '\n';
    totals_.trace_hash = fnv1a(totals_.trace_hash, line.data(), line.size());
    if (recording_) run_hash_ = fnv1a(run_hash_, line.data(), line.size());
    ++totals_.world_updates;
    ++run_updates_;
  }

 private:
  // --- Events ---

  // Events at the same time keep the order they were made in.
  void schedule(InputEvent e, Nanos t) {
    e.at = t;
    auto at = std::upper_bound(pending_.begin(), pending_.end(), t,
                               [](Nanos when, const InputEvent& x) { return when < x.at; });
    pending_.insert(at, std::move(e));
  }
  // `name` is the key's script word ("space", "Q", "f1"...).
  void key_at(Nanos t, const char* name) { schedule(InputEvent::key_press(key_string_for(name)), t); }
  void joystick_at(Nanos t, int x, int y) {
    schedule(InputEvent::stick(std::clamp(x, 0, 255), std::clamp(y, 0, 255)), t);
  }
  void button_at(Nanos t, int button, bool down) { schedule(InputEvent::button_change(button, down), t); }
  // A press of button 0 (A) or 1 (B) held for `hold`; false while that button is still held.
  bool press(int button, Nanos now, Nanos hold) {
    if (now < button_free_at_[button]) return false;
    button_at(now, button, true);
    button_at(now + hold, button, false);
    button_free_at_[button] = now + hold + ms;
    return true;
  }
  // The stick pushed to (x, y) for a moment, then let go to (back_x, back_y).
  void flick(Nanos now, int x, int y, Nanos hold, int back_x, int back_y) {
    joystick_at(now, x, y);
    joystick_at(now + hold, back_x, back_y);
    flick_until_ = now + hold + ms;
  }
  bool buttons_free(Nanos now) const { return now >= button_free_at_[0] && now >= button_free_at_[1]; }
  // Off the field the player lets go of the stick (a stick held off centre moves the menu
  // cursor, or the options screen's, in every pass).
  void let_go(Nanos now) {
    if (attached_ && now >= flick_until_ && (stick_x_ != cx_ || stick_y_ != cy_)) {
      joystick_at(now, cx_, cy_);
    }
  }

  void apply_due(Pc& pc, Nanos now) {
    while (!pending_.empty() && pending_.front().at <= now) {
      const InputEvent e = std::move(pending_.front());
      pending_.erase(pending_.begin());
      // As the headless runner does with a script's events: at the machine time it got to.
      deliver_input(pc, e, pc.time().now());
      if (e.kind == InputEvent::Kind::joystick) {
        attached_ = true;
        stick_x_ = e.x;
        stick_y_ = e.y;
      }
      last_applied_ = e.at;
      if (recording_) recording_->record(e);
    }
  }

  // --- Where the program is ---

  // Only the menu loop steps colour 254's pulse; only play (and the menu's entry and exit)
  // updates the world; the options screen does neither; the quit screen is the 80-column text.
  void observe(Pc& pc, Nanos now) {
    const GameState& s = game_->s;
    const Screen& screen = pc.screen();
    const bool logo = s.logo_level_b != logo_b_ || s.logo_dir_b != logo_dir_b_;
    const bool world = game_->world_updates != world_seen_;
    Place seen = place_;
    if (screen.mode() == ScreenMode::text && screen.text_columns() == 80) {
      seen = Place::quit;
    } else if (game_->world_updates == 0) {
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
    world_seen_ = game_->world_updates;

    Coverage& c = totals_.coverage;
    if (s.lives < lives_) ++c.lives_lost;
    if (s.phase > phase_ && phase_ >= 1) ++c.phases_won;
    if (s.kick_tally > kick_tally_) ++c.kicks;
    if (s.pow_hits > pow_hits_) ++c.pow_strikes;
    lives_ = s.lives;
    phase_ = s.phase;
    kick_tally_ = s.kick_tally;
    pow_hits_ = s.pow_hits;

    if (seen != place_) enter(seen, now);
  }

  void enter(Place to, Nanos now) {
    const Place from = place_;
    const Nanos stayed = now - entered_;
    place_ = to;
    entered_ = now;
    Coverage& c = totals_.coverage;
    switch (to) {
      case Place::menu:
        ++c.menu_visits;
        if (from == Place::play && quitting_ && stayed > sec) ++c.q_quits;
        quitting_ = false;
        goal_ = choose_goal(now);
        ready_at_ = now + rng_.range(50 * ms, 400 * ms);
        break;
      case Place::options:
        ++c.options_visits;
        make_plan();
        ready_at_ = now + rng_.range(50 * ms, 300 * ms);
        break;
      case Place::play:
        if (from == Place::menu) {
          if (game_->s.menu_choice == 0) ++c.games_a;
          if (game_->s.menu_choice == 1) ++c.games_b;
          const int kind = static_cast<int>(rng_.range(0, 9));
          const Nanos length = kind < 3   ? rng_.range(5 * sec, 60 * sec)
                               : kind < 8 ? rng_.range(1 * minute, 6 * minute)
                                          : 30 * minute;  // on to game over, most likely
          play_end_ = std::min(now + length, budget_end_);
          quitting_ = false;
        } else {
          // The world update at the menu's entry, or a lost life that starts there: give it a
          // moment before pressing "Q".
          play_end_ = std::max(play_end_, now + 2 * sec);
          quitting_ = false;
        }
        break;
      case Place::quit:
        ready_at_ = now + rng_.range(50 * ms, 3 * sec);
        break;
      case Place::startup:
        break;
    }
  }

  // --- The player ---

  void decide(Pc& pc, Nanos now) {
    observe(pc, now);
    if (now > budget_end_ + 10 * minute) {
      throw Stuck{"the run did not reach its end within 10 minutes of trying to quit"};
    }
    switch (place_) {
      case Place::startup:
        if (rng_.chance(0.0005)) key_at(now, rng_.pick(any_keys));
        break;
      case Place::menu: menu(pc, now); break;
      case Place::options: options(pc, now); break;
      case Place::play: play(pc, now); break;
      case Place::quit:
        if (now >= ready_at_ && pc.keyboard().size() == 0) {
          key_at(now, rng_.pick(any_keys));
          ready_at_ = now + sec;
        }
        break;
    }
  }

  // The menu item to go for: 0 game A, 1 game B, 4 options, 5 quit.
  int choose_goal(Nanos now) {
    if (now >= budget_end_) return 5;
    const auto r = rng_.range(0, 99);
    return r < 22 ? 4 : r < 58 ? 0 : r < 97 ? 1 : 5;
  }

  void menu(Pc& pc, Nanos now) {
    let_go(now);
    if (now - entered_ < 20 * ms) return;
    if (rng_.chance(0.004)) key_at(now, rng_.pick(stray_keys));
    if (joystick_ && now >= flick_until_ && rng_.chance(0.002)) {
      const int push = static_cast<int>(rng_.range(15, 120));
      flick(now, stick_x_, rng_.chance(0.5) ? cy_ - push : cy_ + push, rng_.range(3 * ms, 40 * ms), stick_x_, cy_);
    }
    if (now >= budget_end_) goal_ = 5;
    if (now < ready_at_ || pc.keyboard().size() > 0 || now < flick_until_ || !buttons_free(now)) return;
    const float choice = game_->s.menu_choice;
    static constexpr int cycle[4] = {0, 1, 4, 5};
    int at = -1, want = 0;
    for (int i = 0; i < 4; ++i) {
      if (choice == static_cast<float>(cycle[i])) at = i;
      if (goal_ == cycle[i]) want = i;
    }
    if (at < 0) return;  // between two places of the cursor within a pass
    if (at != want) {
      const int down = (want - at + 4) % 4;
      bool use_down = down <= 2;
      if (rng_.chance(0.15)) use_down = !use_down;
      key_at(now, use_down ? "2" : "8");
      ready_at_ = now + rng_.range(40 * ms, 350 * ms);
      return;
    }
    if (attached_ && rng_.chance(joystick_ ? 0.3 : 0.8)) {
      press(0, now, rng_.range(60 * ms, 150 * ms));
    } else {
      key_at(now, "space");
    }
    ready_at_ = now + 600 * ms;
  }

  struct Step {
    int item = 3;    // 1 picture test, 2 sound test, 3 exit
    int number = 0;  // the picture or tune to carry out
  };

  void make_plan() {
    plan_.clear();
    step_ = 0;
    const int steps = static_cast<int>(rng_.range(0, 5));
    for (int i = 0; i < steps; ++i) {
      Step st;
      if (rng_.chance(0.65)) {
        st.item = 1;
        st.number = static_cast<int>(rng_.chance(0.8) ? rng_.range(0, 23) : rng_.range(24, 50));
      } else {
        st.item = 2;
        const auto r = rng_.range(0, 19);
        st.number = r < 9 ? 0 : r < 18 ? 1 : (r == 18 ? 2 : -1);
      }
      plan_.push_back(st);
    }
    plan_.push_back(Step{});
  }

  void options(Pc& pc, Nanos now) {
    let_go(now);
    if (now - entered_ < 50 * ms) return;
    const GameState& s = game_->s;
    if (rng_.chance(0.003)) key_at(now, rng_.chance(0.5) ? rng_.pick(stray_keys) : (rng_.chance(0.5) ? "4" : "6"));
    const Step st = plan_[std::min(step_, plan_.size() - 1)];
    // On this screen the stick's live readings become its rest position, so the stick is let go
    // at a new centre; never just before leaving.
    if (joystick_ && st.item != 3 && now >= flick_until_ && rng_.chance(0.002)) {
      cx_ = static_cast<int>(rng_.range(55, 95));
      cy_ = static_cast<int>(rng_.range(55, 95));
      const bool across = rng_.chance(0.5);
      const int far = static_cast<int>(rng_.chance(0.5) ? rng_.range(0, 49) : rng_.range(100, 255));
      flick(now, across ? far : cx_, across ? cy_ : far, rng_.range(3 * ms, 30 * ms), cx_, cy_);
    }
    if (now < ready_at_ || pc.keyboard().size() > 0 || now < flick_until_ || !buttons_free(now) ||
        now < sound_end_) {
      return;
    }
    const float choice = s.options_choice;
    if (choice != static_cast<float>(st.item)) {
      key_at(now, choice < static_cast<float>(st.item) ? "2" : "8");
      ready_at_ = now + rng_.range(40 * ms, 300 * ms);
      return;
    }
    const float value = st.item == 1 ? s.picture_number : s.tune_number;
    const auto target = static_cast<float>(st.number);
    if (st.item != 3 && value != target) {
      bool up = value < target;
      if (st.item == 1 && value >= 0 && value <= 50) {
        // The picture numbers run round 0..50: take the shorter way.
        const int p = static_cast<int>(value);
        up = (st.number - p + 51) % 51 <= (p - st.number + 51) % 51;
      }
      key_at(now, up ? "6" : "4");
      ready_at_ = now + rng_.range(40 * ms, 300 * ms);
      return;
    }
    if (attached_ && rng_.chance(joystick_ ? 0.3 : 0.8)) {
      press(0, now, rng_.range(60 * ms, 120 * ms));
    } else {
      key_at(now, "space");
    }
    if (st.item == 1 && st.number <= 23) ++totals_.coverage.pictures_asked;
    if (st.item != 3) ++step_;
    ready_at_ = now + rng_.range(150 * ms, 1200 * ms);
  }

  void play(Pc& pc, Nanos now) {
    const GameState& s = game_->s;
    if (now >= play_end_) quitting_ = true;
    if (quitting_ && now >= ready_at_ && pc.keyboard().size() < 2) {
      key_at(now, rng_.chance(0.5) ? "Q" : "q");
      ready_at_ = now + rng_.range(200 * ms, 900 * ms);
    }
    if (joystick_) {
      if (now >= stick_change_at_) {
        const int rest = static_cast<int>(s.stick_x_rest);
        const auto r = rng_.range(0, 99);
        int x = r < 25   ? rest + static_cast<int>(rng_.range(-9, 9))
                : r < 50 ? rest + static_cast<int>(rng_.range(11, 60))
                : r < 75 ? rest - static_cast<int>(rng_.range(11, 60))
                : r < 87 ? static_cast<int>(rng_.range(100, 255))
                         : static_cast<int>(rng_.range(0, 49));
        const int y = rng_.chance(0.9) ? cy_ : static_cast<int>(rng_.range(0, 255));
        joystick_at(now, x, y);
        stick_change_at_ = now + rng_.range(80 * ms, 2500 * ms);
      }
      if (now >= jump_at_ && press(1, now, rng_.range(20 * ms, 500 * ms))) {
        jump_at_ = now + rng_.range(150 * ms, 3 * sec);
      }
      if (now - entered_ > 500 * ms && now >= run_at_ && press(0, now, rng_.range(100 * ms, 3 * sec))) {
        run_at_ = now + rng_.range(500 * ms, 6 * sec);
      }
    }
    if (now >= steer_at_ && pc.keyboard().size() < 3) {
      key_at(now, rng_.chance(0.9) ? (rng_.chance(0.5) ? "4" : "6") : rng_.pick(stray_keys));
      steer_at_ = now + rng_.range(100 * ms, 3 * sec);
    }
  }

  Rng rng_;
  Nanos time_up_;
  Nanos checkpoint_;
  Totals& totals_;
  ScriptRecorder* recording_;
  Game* game_ = nullptr;

  std::vector<InputEvent> pending_;
  Nanos next_decision_ = 0;
  Nanos last_applied_ = 0;
  std::uint64_t run_hash_ = fnv_offset;
  std::uint64_t run_updates_ = 0;

  // The player's plans.
  Nanos budget_end_ = 0;  // from here on the player heads for the quit screen
  bool joystick_ = false;
  int cx_ = 0, cy_ = 0;   // where the stick rests when let go
  bool attached_ = false;  // a stick reading has been given (at start-up, or plugged in later)
  int stick_x_ = 0, stick_y_ = 0;
  Nanos button_free_at_[2] = {0, 0};
  Nanos flick_until_ = 0;
  Nanos ready_at_ = 0;    // the next key that steers the menus or quits
  int goal_ = 0;
  std::vector<Step> plan_;
  std::size_t step_ = 0;
  Nanos play_end_ = 0;
  bool quitting_ = false;
  Nanos stick_change_at_ = 0, jump_at_ = 0, run_at_ = 0, steer_at_ = 0;

  // What was seen of the program.
  Place place_ = Place::startup;
  Nanos entered_ = 0;
  float logo_b_ = 0, logo_dir_b_ = 0;
  Nanos logo_moved_ = 0;
  std::uint64_t world_seen_ = 0;
  float lives_ = 0, phase_ = 0, kick_tally_ = 0, pow_hits_ = 0;
  bool heard_any_ = false;
  Nanos sound_end_ = 0;
};

struct RunResult {
  Nanos length = 0;
  bool ended_at_quit_screen = false;
  bool cut = false;  // the soak's hours ran out in this run
  std::string failure;
};

std::uint64_t run_seed(std::uint64_t seed, std::uint64_t run) {
  Rng r(seed ^ (run * 0xd1b54a32d192ed03ULL));
  r.next();
  return r.next();
}

// One run of the program, from start-up to its end (or to the soak's end).
RunResult play_run(std::uint64_t seed, std::uint64_t run, Nanos tod, Nanos time_up, Nanos checkpoint, Totals& totals,
                   ScriptRecorder* recording, std::uint64_t* run_hash, std::uint64_t* run_updates) {
  RunResult r;
  SoakHost host(run_seed(seed, run), time_up, checkpoint, totals, recording);
  auto pc = std::make_unique<Pc>(host, PcConfig{tod, 1.0});
  auto game = std::make_unique<Game>(*pc);
  host.attach(*game);
  const auto where = [&] {
    return " in run " + std::to_string(run) + " at " + seconds_text(pc->time().now()) + " s (" +
           place_name(host.place()) + ", clock started at " + start_time_text(tod) + ")";
  };
  try {
    run_program(*game);
  } catch (const ProgramEnd& end) {
    const Screen& screen = pc->screen();
    const auto lines = screen.text_lines();
    const bool quit_screen = screen.mode() == ScreenMode::text && screen.text_columns() == 80 && lines.size() >= 9 &&
                             lines[8].find("PRESS ANY KEY") != std::string::npos;
    if (end.status != 0) r.failure = "the program ended with status " + std::to_string(end.status) + where();
    else if (!quit_screen) r.failure = "the program ended away from the quit screen" + where();
    else r.ended_at_quit_screen = true;
  } catch (const TimeUp&) {
    r.cut = true;
  } catch (const Stuck& s) {
    r.failure = s.what + where();
  } catch (const IllegalFunctionCall& e) {
    r.failure = std::string("error stop \"") + e.what() + "\"" + where();
  } catch (const Transfer& t) {
    r.failure = std::string("a transfer to ") + routine_name(t.to) + " escaped the dispatcher" + where();
  } catch (const std::exception& e) {
    r.failure = std::string("exception: ") + e.what() + where();
  } catch (...) {
    r.failure = "an unknown exception" + where();
  }
  r.length = pc->time().now();
  if (recording) {
    // The headless runner ends after its last event: end where this run ended. (The script
    // has no `machine` line: it is replayed with --start-time.)
    InputEvent end = InputEvent::session_end();
    end.at = r.ended_at_quit_screen ? std::max(r.length, host.last_event_time()) + sec : r.length;
    recording->record(end);
  }
  if (run_hash) *run_hash = host.run_hash();
  if (run_updates) *run_updates = host.run_updates();
  if (r.failure.empty() && !r.cut && game->world_updates != host.run_updates()) {
    r.failure = "the world update count and the trace points disagree" + where();
  }
  return r;
}

}  // namespace

SoakReport run_soak(const SoakOptions& o) {
  SoakReport report;
  Totals totals;
  const Nanos total = static_cast<Nanos>(o.hours * 3600.0 * 1e9);
  const Nanos checkpoint = o.checkpoint_hours > 0 ? static_cast<Nanos>(o.checkpoint_hours * 3600.0 * 1e9) : INT64_MAX;
  const Nanos progress = o.progress_hours > 0 ? static_cast<Nanos>(o.progress_hours * 3600.0 * 1e9) : INT64_MAX;
  Nanos next_progress = progress;
  Nanos elapsed = 0;
  // Runs start on a whole hundredth of a second, so that the headless runner's --start-time
  // can replay any of them.
  Nanos tod = (o.start_time_of_day % MachineTime::day) / 10'000'000 * 10'000'000;
  for (std::uint64_t run = 0; elapsed < total; ++run) {
    const bool record = o.record_run >= 0 && static_cast<std::uint64_t>(o.record_run) == run;
    TextRecorder script;
    std::uint64_t run_hash = 0, run_updates = 0;
    const Nanos cp = checkpoint == INT64_MAX ? INT64_MAX : checkpoint - elapsed;
    const RunResult r = play_run(o.seed, run, tod, total - elapsed, totals.checkpoint_taken ? INT64_MAX : cp, totals,
                                 record ? &script : nullptr, &run_hash, &run_updates);
    ++report.runs;
    if (r.ended_at_quit_screen) ++totals.coverage.quit_screens;
    totals.coverage.midnights += static_cast<std::uint64_t>((tod + r.length) / MachineTime::day);
    if (record || !r.failure.empty()) {
      report.recorded_run = static_cast<long long>(run);
      report.recorded_start_time = start_time_text(tod);
      if (record) {
        report.recorded_script = script.text();
        report.recorded_trace_hash = run_hash;
        report.recorded_world_updates = run_updates;
      }
    }
    if (!r.failure.empty()) {
      report.ok = false;
      report.failure = r.failure;
      if (!record) {
        // Play the failing run once more, keeping its script this time (it fails the same way).
        Totals again;
        TextRecorder replay;
        play_run(o.seed, run, tod, total - elapsed, INT64_MAX, again, &replay, &report.recorded_trace_hash,
                 &report.recorded_world_updates);
        report.recorded_script = replay.text();
      }
      elapsed += r.length;
      break;
    }
    elapsed += r.length;
    tod = (tod + r.length) % MachineTime::day / 10'000'000 * 10'000'000;
    while (elapsed >= next_progress) {
      std::fprintf(stderr, "soak: %.1f virtual hours, %" PRIu64 " runs, %" PRIu64 " world updates\n",
                   static_cast<double>(next_progress) / 3.6e12, report.runs, totals.world_updates);
      next_progress += progress;
    }
  }
  report.virtual_hours = static_cast<double>(elapsed) / 3.6e12;
  report.world_updates = totals.world_updates;
  report.trace_hash = totals.trace_hash;
  report.sound_hash = totals.sound_hash;
  report.coverage = totals.coverage;
  report.checkpoint_taken = totals.checkpoint_taken;
  report.checkpoint_hash = totals.checkpoint_hash;
  report.checkpoint_world_updates = totals.checkpoint_world_updates;
  return report;
}

}  // namespace qolt::soak
