// The save state's schema on the moments a generated player meets: the menu, the options screen
// and its sound test, both games, jumps, falls, kicks, lost lives, the phase's banner with its
// tune. Every moment taken there is written and read back to the very same fields (compared
// field by field, so that a field both sides drop or fix alike shows), the loader takes every
// one of them (the game reached it), and a moment read back into a fresh PC plays on as the
// straight run did from there.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "game/state_json.hpp"
#include "host/headless/script.hpp"
#include "host/state_file.hpp"
#include "session/timeline.hpp"
#include "platform/errors.hpp"
#include "player/platform_map.hpp"
#include "soak/soak_driver.hpp"

namespace qolt::testing {
namespace {

constexpr Nanos second = MachineTime::second;

// Where the program is and what it does, as the moments are sorted by.
std::string situation(const Game& g, ResumePoint last, bool in_update) {
  const GameState& s = g.s;
  const std::vector<SoundEntry> after = g.pc.music().sounding_after(g.pc.time().now());
  const bool sounding = std::any_of(after.begin(), after.end(), [](const SoundEntry& e) { return e.frequency > 0; });
  switch (last.routine) {
    case Routine::start_program: return "opening";
    case Routine::main_menu: return "menu";
    case Routine::options_screen: return sounding ? "sound test" : "options";
    case Routine::quit_screen: return "quit screen";
    case Routine::start_phase: return sounding ? "phase banner and tune" : "phase start";
    case Routine::player_caught: return "lost life";
    case Routine::game_over: return "game over";
    case Routine::kick_enemy1:
    case Routine::kick_enemy2: return "kick";
    case Routine::main_loop: break;
  }
  const auto& rest = platform_map::resting_heights;
  if (in_update && std::find(rest.begin(), rest.end(), s.player_y) == rest.end()) return "in the air";
  if (sounding) return "play with sound";
  return s.menu_choice == 0 ? "game A" : s.menu_choice == 1 ? "game B" : "play";
}

// A saved moment and what the program did there.
struct Taken {
  std::string situation;
  SavedMoment moment;
};

// Runs a script on a fresh PC, or from a saved moment (its input replayed unseen first), with
// the trace kept line by line by world update. A straight run also takes moments from its
// timeline as it goes, a few of every situation.
class MomentHost final : public Host, public ResumeWatcher {
 public:
  MomentHost(const std::vector<ScriptEvent>& events, Nanos end, Nanos keyframe_interval = second / 20)
      : timeline(8u << 20, keyframe_interval), events_(events), end_(end) {}

  Game* game = nullptr;
  Timeline timeline;
  bool take_moments = false;
  int per_situation = 3;
  Nanos spacing = second;
  std::vector<Taken> taken;
  std::vector<Taken> keyframes;           // kept at resume points, a few of every routine's
  std::map<std::uint64_t, std::string> trace;  // world update number -> state line

  void start_from(const SavedMoment& m) {
    replay_ = m;
    replaying_ = true;
    while (next_ < events_.size() && events_[next_].at <= m.moment) ++next_;
  }

  void at_resume_point(Game& g, ResumePoint point) override {
    last_ = point;
    if (take_moments) {
      timeline.at_resume_point(g, point);
      // As a save there would be: after the input due by then.
      const Nanos now = g.pc.time().now();
      if (next_ >= events_.size() || events_[next_].at > now) take(now, false);
      const std::string where = std::string("resume point of ") + routine_name(point.routine);
      if (std::count_if(keyframes.begin(), keyframes.end(), [&](const Taken& t) { return t.situation == where; }) < 3) {
        auto k = std::make_shared<const Keyframe>(take_keyframe(g, point));
        keyframes.push_back(Taken{where, SavedMoment{k, {}, k->time()}});
      }
    }
  }

  Nanos sync(Pc& pc, Nanos now) override {
    if (replaying_) {
      // The moment's input at the instants it first came, up to the moment.
      while (replay_next_ < replay_.inputs.size() && replay_.inputs[replay_next_].at <= now)
        deliver_input(pc, replay_.inputs[replay_next_++], now);
      if (now < replay_.moment)
        return replay_next_ < replay_.inputs.size() ? std::min(replay_.inputs[replay_next_].at, replay_.moment) : replay_.moment;
      replaying_ = false;
    }
    while (next_ < events_.size() && events_[next_].at <= now) {
      const ScriptEvent& ev = events_[next_++];
      if (!ev.is(ScriptEvent::Command::input)) continue;
      if (ev.kind == InputEvent::Kind::end) throw ProgramEnd{0};
      InputEvent in = ev;
      in.at = now;
      deliver_input(pc, in, now);
      if (take_moments) timeline.log_input(in);
    }
    if (now >= end_ || next_ >= events_.size()) throw ProgramEnd{0};
    take(now, false);
    return std::min({events_[next_].at, end_, now + second / 50});
  }

  void trace_point(Pc& pc) override {
    if (replaying_) return;
    std::string line;
    append_state_json(line, *game, false);
    trace[game->world_updates] = std::move(line);
    take(pc.time().now(), true);
  }

 private:
  // A moment of a situation met fewer than `per_situation` times, `spacing` after the last one.
  void take(Nanos now, bool in_update) {
    if (!take_moments || timeline.empty()) return;
    const std::string what = situation(*game, last_, in_update);
    int seen = 0;
    Nanos latest = INT64_MIN / 2;
    for (const Taken& t : taken)
      if (t.situation == what) ++seen, latest = t.moment.moment;
    if (seen >= per_situation || now < latest + spacing) return;
    taken.push_back(Taken{what, timeline.moment_at(now)});
  }

  const std::vector<ScriptEvent>& events_;
  Nanos end_;
  std::size_t next_ = 0;
  ResumePoint last_;
  SavedMoment replay_;
  std::size_t replay_next_ = 0;
  bool replaying_ = false;
};

// Runs the program to its end on the host's PC, from start-up or from a keyframe restored;
// returns the exit status.
int run_to_end(Game& game, const Keyframe* from = nullptr) {
  try {
    if (from) restore_keyframe(game, *from);
    run_program(game, from ? from->at : ResumePoint{});
  } catch (const ProgramEnd& end) {
    return end.status;
  }
}

// The game's fields by name, bit for bit: a number written back as -0 or another NaN differs.
std::vector<std::pair<std::string, std::string>> field_bits(const GameState& g) {
  std::vector<std::pair<std::string, std::string>> out;
  for_each_field(g, [&out](const char* name, const auto& v) {
    if constexpr (std::is_same_v<std::decay_t<decltype(v)>, std::string>) {
      out.emplace_back(name, v);
    } else {
      out.emplace_back(name, std::string(reinterpret_cast<const char*>(&v), sizeof v));
    }
  });
  return out;
}

// The part of two keyframes that differs, by name ("" when none does).
std::string first_difference(const Keyframe& a, const Keyframe& b) {
  if (!(a.at == b.at)) return "the resume point";
  if (!(a.pc.config == b.pc.config)) return "the machine";
  if (a.pc.now != b.pc.now) return "the keyframe's time";
  const ScreenContents &sa = a.pc.screen, &sb = b.pc.screen;
  if (sa.mode != sb.mode || sa.columns != sb.columns || sa.row != sb.row || sa.column != sb.column ||
      sa.text_colour != sb.text_colour)
    return "the screen's mode or text cursor";
  if (sa.pixels != sb.pixels) return "the screen's pixels";
  if (sa.palette != sb.palette) return "the palette";
  if (sa.cells != sb.cells) return "the text cells";
  if (!(sa.draw == sb.draw)) return "the pen";
  if (!(sa == sb)) return "the screen";
  if (!(a.pc.sprites == b.pc.sprites)) return "the pictures";
  const MusicPlayerState &ma = a.pc.music, &mb = b.pc.music;
  if (!(ma.music == mb.music)) return "the music settings";
  if (ma.last_entries != mb.last_entries || ma.waiting != mb.waiting) return "the music queue";
  if (ma.speaker_free_at != mb.speaker_free_at || ma.queued_ends != mb.queued_ends || ma.run_start != mb.run_start ||
      ma.run_ticks != mb.run_ticks)
    return "the speaker's times";
  if (ma.handed != mb.handed) return "the sounding notes";
  if (!(ma == mb)) return "the music";
  if (a.pc.keys != b.pc.keys) return "the waiting keys";
  const JoystickState &ja = a.pc.joystick, &jb = b.pc.joystick;
  if (ja.attached != jb.attached || ja.sampling != jb.sampling || ja.sampled_to != jb.sampled_to || ja.next_tick != jb.next_tick)
    return "the game port's sampling";
  if (ja.readings != jb.readings || ja.axes != jb.axes) return "the stick";
  if (ja.down != jb.down || ja.latches != jb.latches) return "the buttons";
  if (!(a.pc == b.pc)) return "the PC";
  const auto ours = field_bits(a.game), theirs = field_bits(b.game);
  for (std::size_t i = 0; i < ours.size(); ++i)
    if (ours[i].second != theirs[i].second) return "the game's " + ours[i].first;
  if (a.world_updates != b.world_updates) return "the world updates";
  if (!(a == b)) return "the keyframe";
  return "";
}

struct Soak {
  std::vector<ScriptEvent> events;
  PcConfig config;
};

// A generated player's run through every part of the program, as a script.
Soak make_run(std::uint64_t seed) {
  {
    soak::SoakOptions o;
    o.seed = seed;
    o.hours = 0.1;
    o.record_run = 0;
    const soak::SoakReport r = soak::run_soak(o);
    Soak s;
    ScriptError error;
    if (!r.ok || !parse_script(r.recorded_script, s.events, error)) return s;
    parse_time_of_day(r.recorded_start_time, s.config.start_time_of_day);
    return s;
  }
}

const Soak& generated_run() {
  static const Soak soak = make_run(37);
  return soak;
}

struct StraightRun {
  std::vector<Taken> taken;
  std::vector<Taken> keyframes;
  std::map<std::uint64_t, std::string> trace;
};

// The generated run played straight on a machine of `speed`, keyframes `interval` apart.
StraightRun play_straight(double speed, Nanos interval, int per_situation, Nanos spacing) {
  const Soak& soak = generated_run();
  MomentHost host(soak.events, INT64_MAX, interval);
  host.take_moments = true;
  host.per_situation = per_situation;
  host.spacing = spacing;
  PcConfig config = soak.config;
  config.speed = speed;
  Pc pc(host, config);
  Game game(pc);
  host.game = &game;
  game.watcher = &host;
  run_to_end(game);
  return StraightRun{std::move(host.taken), std::move(host.keyframes), std::move(host.trace)};
}

const StraightRun& straight_run() {
  static const StraightRun run = play_straight(1.0, second / 20, 3, second);
  return run;
}

// The same input on the fastest machine, with the window's keyframes a second apart: the
// moments there lie furthest after their keyframes (in a phase's banner, seconds).
const StraightRun& fastest_run() {
  static const StraightRun run = play_straight(PcConfig::max_speed, second, 8, second / 2);
  return run;
}

TEST(StateSchema, TheGeneratedRunMeetsEverySituation) {
  ASSERT_FALSE(generated_run().events.empty());
  std::map<std::string, int> met;
  for (const Taken& t : straight_run().taken) ++met[t.situation];
  for (const char* what : {"opening", "menu", "options", "sound test", "phase banner and tune", "game A", "game B",
                           "in the air", "kick", "lost life", "game over", "quit screen"})
    EXPECT_GT(met[what], 0) << what;
  std::map<std::string, int> points;
  for (const Taken& t : straight_run().keyframes) ++points[t.situation];
  EXPECT_GE(points.size(), 9u);  // every routine's resume points (one of the two kicks may be missing)
}

TEST(StateSchema, EveryMomentTakenReadsBackFieldByField) {
  for (const StraightRun* run : {&straight_run(), &fastest_run()}) {
    std::vector<Taken> all = run->taken;
    all.insert(all.end(), run->keyframes.begin(), run->keyframes.end());
    ASSERT_GT(all.size(), 40u);
    for (const Taken& t : all) {
      SCOPED_TRACE(t.situation + " at " + std::to_string(static_cast<double>(t.moment.moment) / second) + " s, speed " +
                   std::to_string(t.moment.keyframe->pc.config.speed));
      const std::string bytes = encode_state(t.moment);
      SavedMoment back;
      const StateVerdict v = decode_state(bytes, back);
      ASSERT_TRUE(v.accepted()) << "the game made it, yet: " << state_refusal_message(v);
      EXPECT_EQ(back.moment, t.moment.moment);
      EXPECT_TRUE(back.inputs == t.moment.inputs);
      EXPECT_EQ(first_difference(*t.moment.keyframe, *back.keyframe), "");
      EXPECT_EQ(encode_state(back), bytes);
    }
  }
  // On the fastest machine some moments lie further after their keyframes than ten minutes of
  // the reference PC's work: they load all the same.
  Nanos furthest = 0;
  for (const Taken& t : fastest_run().taken) furthest = std::max(furthest, t.moment.moment - t.moment.keyframe->time());
  EXPECT_GT(static_cast<double>(furthest) * PcConfig::max_speed, 600.0 * second);
}

TEST(StateSchema, AMomentReadBackIntoAFreshPcPlaysOnAsTheStraightRun) {
  const Soak& soak = generated_run();
  for (const StraightRun* straight : {&straight_run(), &fastest_run()}) {
    std::size_t compared = 0;
    for (const Taken& t : straight->taken) {
      SCOPED_TRACE(t.situation + " at " + std::to_string(static_cast<double>(t.moment.moment) / second) + " s, speed " +
                   std::to_string(t.moment.keyframe->pc.config.speed));
      SavedMoment back;
      ASSERT_TRUE(decode_state(encode_state(t.moment), back).accepted());
      MomentHost host(soak.events, back.moment + 4 * second);
      host.start_from(back);
      Pc pc(host, back.keyframe->pc.config);
      Game game(pc);
      host.game = &game;
      ASSERT_EQ(run_to_end(game, back.keyframe.get()), 0);
      // Every world update it made, the straight run made the same.
      for (const auto& [n, line] : host.trace) {
        const auto same = straight->trace.find(n);
        ASSERT_NE(same, straight->trace.end()) << "world update " << n;
        ASSERT_EQ(line, same->second) << "world update " << n;
      }
      compared += host.trace.size();
    }
    // On the fastest machine the generated player, timed for the reference one, spends the run
    // in the menus: few world updates.
    EXPECT_GT(compared, straight == &straight_run() ? 1000u : 0u);
  }
}

}  // namespace
}  // namespace qolt::testing
