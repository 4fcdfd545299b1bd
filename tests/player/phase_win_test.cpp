// Phase 1 won in the real program, driven by a headless script: walk, jump, turn both enemies
// over, kick both, and the banner of phase 2 comes up with the POW block whole.
//
// The script is built step by step. Each step runs the program on the script so far, reads the
// trace of its world updates, and chooses the next commands: where to walk, and when to press
// the jump button (tried at spread-out moments until the jump does what the step needs, since a
// held button only starts a jump at a clock tick that falls inside the player frame). So the
// script follows the game however fast the emulated PC is set to run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "game/game.hpp"
#include "platform/screen.hpp"
#include "support/png_read.hpp"
#include "support/restoring_run.hpp"
#include "support/test_host.hpp"

namespace qolt {
namespace {

using testing::json_number;

// One world update as the trace shows it.
struct Update {
  double t;
  float phase, phase_ticks, lives, kick_tally, pow_hits, world_frozen;
  float px, py;
  float e1x, e1y, e1_flipped, e1_on;
  float e2x, e2y, e2_flipped, e2_on;
};

Update parse(const std::string& line) {
  auto f = [&](const char* name) { return static_cast<float>(json_number(line, name)); };
  return Update{json_number(line, "t"), f("phase"),       f("phase_ticks"),    f("lives"),
                f("kick_tally"),        f("pow_hits"),    f("world_frozen"),   f("player_x"),
                f("player_y"),          f("enemy1_x"),    f("enemy1_y"),       f("enemy1_flipped"),
                f("enemy1_on"),         f("enemy2_x"),    f("enemy2_y"),       f("enemy2_flipped"),
                f("enemy2_on")};
}

using Trace = std::vector<Update>;

constexpr int rest = 75, right = 140, left = 10;

class ScriptedPlayer {
 public:
  ScriptedPlayer() {
    add(0, stick(rest));
    // Chooses game A in the menu; the key waits in the buffer until the menu reads it.
    add(0.5, "key space");
  }

  // Runs the program on the script up to `end`; optionally a screenshot and a state file.
  Trace run(double end, double shot_at = -1) {
    ++runs_;
    std::string script;
    std::vector<std::pair<double, std::string>> lines;
    for (const auto& c : commands_)
      if (c.first < end) lines.push_back(c);
    if (shot_at >= 0) {
      lines.emplace_back(shot_at, "screenshot banner.png");
      lines.emplace_back(shot_at, "state banner.json");
    }
    std::stable_sort(lines.begin(), lines.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [t, what] : lines) script += seconds(t) + " " + what + "\n";
    script += seconds(end) + " end\n";
    testing::HeadlessRun r = testing::run_headless(script, "--trace trace.jsonl", "phase-win");
    EXPECT_EQ(r.status, 0) << r.err;
    Trace trace;
    for (const std::string& line : r.lines("trace.jsonl")) trace.push_back(parse(line));
    if (shot_at >= 0) {
      banner_ = testing::read_indexed_png((r.dir / "banner.png").string());
      banner_state_ = r.file("banner.json");
    }
    std::filesystem::remove_all(r.dir);
    last_script_ = script;
    return trace;
  }

  void add(double t, const std::string& what) { commands_.emplace_back(t, what); }
  static std::string stick(int x) { return "joystick " + std::to_string(x) + " " + std::to_string(rest); }

  // Walks from `t0` until the figure reaches `target` (within a walking step); returns when.
  double walk_to(double t0, float target) {
    const Update at = state_at(run(t0 + 1), t0);
    if (std::abs(at.px - target) <= 3) return t0;
    const bool rightwards = target > at.px;
    add(t0, stick(rightwards ? right : left));
    const Trace trace = run(t0 + 8);
    const Update* there = find(trace, t0, [&](const Update& u) {
      return rightwards ? u.px >= target - 3 : u.px <= target + 3;
    });
    if (!there) throw std::runtime_error("never reached x " + std::to_string(target));
    add(there->t, stick(rest));
    return there->t;
  }

  // A jump that achieves `goal`: presses button B at moments from `from` on until the goal
  // holds. The button is let go, and the stick set to `steer`, as soon as the figure leaves
  // `from_y`; when `settle` holds (a landing, a kick) the stick goes back to rest. `goal` sees
  // the trace and the moment of take-off (or of settling) and says when the step is done.
  using Goal = std::function<std::optional<double>(const Trace&, double)>;
  using Settle = std::function<bool(const Update& before, const Update& now)>;
  double jump(double from, float from_y, std::optional<int> steer, const Goal& goal, double horizon,
              const Settle& settle = nullptr) {
    double failed_take_off = -1;
    for (double t = from; t < from + 6; t += 0.03) {
      const auto saved = commands_;
      add(t, "button b down");
      const Trace trace = run(t + 1.5);
      const Update* off = find(trace, t, [&](const Update& u) { return u.py < from_y; });
      // A later press that is latched at the same tick starts the same jump: no need to try it.
      if (off && off->t != failed_take_off) {
        failed_take_off = off->t;
        add(off->t, "button b up");
        if (steer) add(off->t, stick(*steer));
        Trace after = run(off->t + horizon);
        double mark = off->t;
        bool settled = !settle;
        if (settle) {
          for (std::size_t i = 1; i < after.size(); ++i) {
            if (after[i].t >= off->t && settle(after[i - 1], after[i])) {
              add(after[i].t, stick(rest));
              mark = after[i].t;
              settled = true;
              break;
            }
          }
          if (settled) after = run(off->t + horizon);
        }
        if (settled) {
          if (const auto done = goal(after, mark)) return *done;
        }
      }
      commands_ = saved;
    }
    throw std::runtime_error("no jump did it");
  }

  // The first update from `after` on that meets `pred`; it points into `trace`, which must
  // outlive it (a temporary trace is refused).
  static const Update* find(Trace&& trace, double after, const std::function<bool(const Update&)>& pred) = delete;
  static const Update* find(const Trace& trace, double after, const std::function<bool(const Update&)>& pred) {
    for (const Update& u : trace)
      if (u.t >= after && pred(u)) return &u;
    return nullptr;
  }
  static Update state_at(const Trace& trace, double t) {
    const Update* u = find(trace, t, [](const Update&) { return true; });
    if (!u) throw std::runtime_error("no world update after " + std::to_string(t));
    return *u;
  }

  // The start of play: the second world update of phase 1 (the first one draws the field under
  // the phase banner, while the phase tune plays).
  double play_starts() {
    const Trace trace = run(40);
    int seen = 0;
    for (const Update& u : trace)
      if (u.phase == 1 && ++seen == 2) return u.t;
    throw std::runtime_error("phase 1 never started");
  }

  const testing::IndexedPng& banner() const { return banner_; }
  const std::string& banner_state() const { return banner_state_; }
  const std::string& last_script() const { return last_script_; }
  int runs() const { return runs_; }

 private:
  static std::string seconds(double t) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.9f", t);
    return buf;
  }

  std::vector<std::pair<double, std::string>> commands_;
  testing::IndexedPng banner_;
  std::string banner_state_;
  std::string last_script_;
  int runs_ = 0;
};

// Goals.
ScriptedPlayer::Goal knocks_over(int enemy, float back_y) {
  return [=](const Trace& trace, double t) -> std::optional<double> {
    const Update& end = trace.back();
    const float flipped = enemy == 1 ? end.e1_flipped : end.e2_flipped;
    if (end.lives != 2 || flipped != 1 || end.world_frozen != 0) return std::nullopt;
    const Update* back = ScriptedPlayer::find(trace, t + 0.1, [&](const Update& u) { return u.py == back_y; });
    return back ? std::optional<double>(back->t) : std::nullopt;
  };
}

ScriptedPlayer::Goal kicks(float tally) {
  return [=](const Trace& trace, double t) -> std::optional<double> {
    const Update* done =
        ScriptedPlayer::find(trace, t, [&](const Update& u) { return u.kick_tally == tally && u.world_frozen == 0; });
    if (!done) return std::nullopt;
    const Update* later = ScriptedPlayer::find(trace, done->t + 0.3, [](const Update&) { return true; });
    return later && later->lives == 2 ? std::optional<double>(done->t) : std::nullopt;
  };
}

ScriptedPlayer::Goal wins_the_phase() {
  return [](const Trace& trace, double t) -> std::optional<double> {
    const Update* next = ScriptedPlayer::find(trace, t, [](const Update& u) { return u.phase == 2; });
    return next ? std::optional<double>(next->t) : std::nullopt;
  };
}

bool kick_starts(const Update&, const Update& now) { return now.world_frozen == 1; }

// The phase 2 banner: "PHASE =" and the number at row 10, column 16, white on black, over the
// field with the POW block whole.
void expect_phase_2_banner(ScriptedPlayer& player, double won_at) {
  player.run(won_at + 1.0, won_at + 0.5);
  const std::string& state = player.banner_state();
  EXPECT_EQ(json_number(state, "phase"), 2);
  EXPECT_EQ(json_number(state, "pow_hits"), 0);
  EXPECT_EQ(json_number(state, "kick_tally"), 0);
  EXPECT_EQ(json_number(state, "lives"), 2) << "no life was lost";

  const testing::IndexedPng& shot = player.banner();
  ASSERT_TRUE(shot.ok);
  const std::string text = "PHASE = 2 ";
  for (std::size_t i = 0; i < text.size(); ++i) {
    const Glyph& glyph = qolt::glyph(static_cast<unsigned char>(text[i]));
    const int x0 = (15 + static_cast<int>(i)) * 8, y0 = 9 * 8;
    for (int row = 0; row < 8; ++row)
      for (int col = 0; col < 8; ++col) {
        const int want = (glyph[static_cast<std::size_t>(row)] & (0x80 >> col)) ? 15 : 0;
        ASSERT_EQ(shot.at(x0 + col, y0 + row), want) << "character " << i << " of the banner";
      }
  }
  testing::GameBench pictures;
  const SpriteImage& pow = pictures.pc.sprites()[SpriteId::pow_0];
  for (int y = 0; y < pow.height(); ++y)
    for (int x = 0; x < pow.width(); ++x) ASSERT_EQ(shot.at(150 + x, 130 + y), pow.pixel(x, y)) << "the POW block";
}

// The won phase's whole script run again in process, taken back at every resume point (a
// keyframe at each) across the bumps, both kicks and the phase won: the same trace to the end.
void expect_the_same_when_restored_at_every_keyframe(const std::string& script) {
  std::vector<ScriptEvent> events;
  ScriptError error;
  ASSERT_TRUE(parse_script(script, events, error)) << error.message();
  const testing::RestoringRunResult straight = testing::run_restoring(events, PcConfig{}, false);
  const testing::RestoringRunResult restored = testing::run_restoring(events, PcConfig{}, true, 1);
  EXPECT_GT(restored.restores, 20u);
  EXPECT_EQ(restored.replay_mismatches, 0u);
  EXPECT_EQ(restored.trace, straight.trace);
  EXPECT_EQ(restored.final_state, straight.final_state);
  EXPECT_EQ(restored.final_pixels, straight.final_pixels);
  EXPECT_NE(straight.final_state.find("\"phase\":2"), std::string::npos);
}

TEST(PhaseWin, BumpingBothEnemiesFromBelowAndKickingThemWinsPhase1) {
  ScriptedPlayer player;
  try {
    const double play = player.play_starts();
    // Under the lower right ledge, where enemy 2 comes walking left.
    double t = player.walk_to(play, 225);
    Update at = ScriptedPlayer::state_at(player.run(t + 1), t + 0.5);
    const Trace ahead = player.run(t + 12);  // `coming` points into it
    const Update* coming = ScriptedPlayer::find(ahead, t, [&](const Update& u) {
      return u.e2y == 121 && u.e2x > at.px && u.e2x < at.px + 40;
    });
    ASSERT_NE(coming, nullptr) << "enemy 2 never walks over the figure";
    t = player.jump(coming->t - 0.6, 153, std::nullopt, knocks_over(2, 153), 2.0);
    // Back to the gap and up onto the ledge, steered right into the overturned enemy.
    t = player.walk_to(t, 180);
    t = player.jump(t, 153, right, kicks(0.5), 4.0, kick_starts);
    // From the ledge up onto the middle platform, under the upper right ledge.
    t = player.walk_to(t, 258);
    t = player.jump(
        t, 111, left,
        [](const Trace& trace, double mark) -> std::optional<double> {
          const Update& end = trace.back();
          if (end.lives != 2 || end.py != 73) return std::nullopt;
          return mark;
        },
        3.0, [](const Update& before, const Update& now) { return now.py == 75 && before.py < 75; });
    t = player.walk_to(t, 215);
    at = ScriptedPlayer::state_at(player.run(t + 1), t + 0.5);
    const Trace ahead_of_enemy1 = player.run(t + 12);
    coming = ScriptedPlayer::find(ahead_of_enemy1, t, [&](const Update& u) {
      return u.e1y == 46 && u.e1x > at.px && u.e1x < at.px + 40;
    });
    ASSERT_NE(coming, nullptr) << "enemy 1 never walks over the figure";
    t = player.jump(coming->t - 0.6, 73, std::nullopt, knocks_over(1, 73), 2.0);
    // Up onto the upper right ledge, into the overturned enemy: the second kick wins.
    t = player.walk_to(t, 185);
    t = player.jump(t, 73, right, wins_the_phase(), 6.0, kick_starts);
    expect_phase_2_banner(player, t);
    expect_the_same_when_restored_at_every_keyframe(player.last_script());
  } catch (const std::exception& e) {
    FAIL() << e.what() << "\nscript so far:\n" << player.last_script();
  }
}

TEST(PhaseWin, OnePowStrikeTurnsBothOverAndBothAreKickedBeforeTheyGetUp) {
  ScriptedPlayer player;
  try {
    const double play = player.play_starts();
    double t = player.walk_to(play, 140);
    // Wait under the block until both enemies walk the lower ledges, away from the gap.
    const Trace ahead = player.run(t + 12);  // `both` points into it
    const Update* both = ScriptedPlayer::find(ahead, t, [](const Update& u) {
      return u.e1y == 121 && u.e1x <= 90 && u.e2y == 121 && u.e2x >= 215;
    });
    ASSERT_NE(both, nullptr);
    t = player.jump(
        both->t - 0.6, 153, std::nullopt,
        [](const Trace& trace, double off) -> std::optional<double> {
          const Update& end = trace.back();
          if (end.pow_hits != 1 || end.lives != 2 || end.e1_flipped != 1 || end.e2_flipped != 1) return std::nullopt;
          // Both lie on their ledges, clear of the gap.
          if (end.e1y != 121 || end.e1x > 100 || end.e2y != 121 || end.e2x < 205) return std::nullopt;
          const Update* back = ScriptedPlayer::find(trace, off + 0.1, [](const Update& u) { return u.py == 153; });
          return back ? std::optional<double>(back->t) : std::nullopt;
        },
        1.5);
    const double struck = t;
    // Up onto the lower right ledge into enemy 2, then down and up onto the lower left ledge
    // into enemy 1, all before they get up again (ten seconds after the strike).
    t = player.walk_to(t, 188);
    t = player.jump(t, 153, right, kicks(0.5), 4.0, kick_starts);
    t = player.walk_to(t, 110);
    t = player.jump(t, 153, left, wins_the_phase(), 6.0, kick_starts);
    EXPECT_LT(t - struck, 10.0);
    expect_phase_2_banner(player, t);
  } catch (const std::exception& e) {
    FAIL() << e.what() << "\nscript so far:\n" << player.last_script();
  }
}

}  // namespace
}  // namespace qolt
