#include "soak/soak_player.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "game/game_state.hpp"
#include "host/script_words.hpp"

namespace qolt::soak {

namespace {

constexpr Nanos ms = 1'000'000;
constexpr Nanos sec = 1'000'000'000;
constexpr Nanos minute = 60 * sec;

// Script words of keys that do nothing in particular where they are pressed.
constexpr std::array<const char*, 24> stray_keys{"a", "x", "z", "m", "p", "0", "1", "3", "5", "7", "9", "w", "+", "*",
                                                  "enter", "escape", "backspace", "tab", "up", "down", "left",
                                                  "right", "f1", "f10"};
// Anything at all, for the quit screen and start-up.
constexpr std::array<const char*, 16> any_keys{"space", "Q", "q", "2", "8", "4", "6", "a", "enter", "escape",
                                                "f5", "up", "down", "9", "0", "tab"};

}  // namespace

SoakPlayer::SoakPlayer(std::uint64_t seed, const ProgramWatch& watch, Coverage& counts)
    : rng_(seed), watch_(watch), counts_(counts) {
  budget_end_ = rng_.range(1 * minute, 20 * minute);
  joystick_ = rng_.chance(0.8);
  cx_ = static_cast<int>(rng_.range(55, 95));
  cy_ = static_cast<int>(rng_.range(55, 95));
  if (joystick_) {
    ++counts_.runs_with_joystick;
    joystick_at(0, cx_, cy_);
  } else if (rng_.chance(0.03)) {
    // A gamepad plugged in while the program runs: it was not found at start-up.
    joystick_at(rng_.range(5 * sec, budget_end_), cx_, cy_);
  }
}

void SoakPlayer::arrived(const Move& move, Nanos now) {
  switch (move.to) {
    case Place::menu:
      if (move.from == Place::play && quitting_ && move.stayed > sec) ++counts_.q_quits;
      quitting_ = false;
      goal_ = choose_goal(now);
      ready_at_ = now + rng_.range(50 * ms, 400 * ms);
      break;
    case Place::options:
      make_plan();
      ready_at_ = now + rng_.range(50 * ms, 300 * ms);
      break;
    case Place::play:
      if (move.from == Place::menu) {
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

void SoakPlayer::stick_delivered(int x, int y) {
  attached_ = true;
  stick_x_ = x;
  stick_y_ = y;
}

std::vector<InputEvent> SoakPlayer::take_input() { return std::exchange(made_, {}); }

void SoakPlayer::make(InputEvent e, Nanos t) {
  e.at = t;
  made_.push_back(std::move(e));
}
// `name` is the key's script word ("space", "Q", "f1"...).
void SoakPlayer::key_at(Nanos t, const char* name) { make(InputEvent::key_press(key_string_for(name)), t); }
void SoakPlayer::joystick_at(Nanos t, int x, int y) {
  make(InputEvent::stick(std::clamp(x, 0, 255), std::clamp(y, 0, 255)), t);
}
void SoakPlayer::button_at(Nanos t, int button, bool down) { make(InputEvent::button_change(button, down), t); }

// A press of button 0 (A) or 1 (B) held for `hold`; false while that button is still held.
bool SoakPlayer::press(int button, Nanos now, Nanos hold) {
  if (now < button_free_at_[button]) return false;
  button_at(now, button, true);
  button_at(now + hold, button, false);
  button_free_at_[button] = now + hold + ms;
  return true;
}

// The stick pushed to (x, y) for a moment, then let go to (back_x, back_y).
void SoakPlayer::flick(Nanos now, int x, int y, Nanos hold, int back_x, int back_y) {
  joystick_at(now, x, y);
  joystick_at(now + hold, back_x, back_y);
  flick_until_ = now + hold + ms;
}

bool SoakPlayer::buttons_free(Nanos now) const { return now >= button_free_at_[0] && now >= button_free_at_[1]; }

// Off the field the player lets go of the stick (a stick held off centre moves the menu
// cursor, or the options screen's, in every pass).
void SoakPlayer::let_go(Nanos now) {
  if (attached_ && now >= flick_until_ && (stick_x_ != cx_ || stick_y_ != cy_)) {
    joystick_at(now, cx_, cy_);
  }
}

Nanos SoakPlayer::decide(const GameState& s, std::size_t keys_waiting, Nanos now) {
  if (now > budget_end_ + 10 * minute) {
    throw Stuck{"the run did not reach its end within 10 minutes of trying to quit"};
  }
  switch (watch_.place()) {
    case Place::startup:
      if (rng_.chance(0.0005)) key_at(now, rng_.pick(any_keys));
      break;
    case Place::menu: menu(s, keys_waiting, now); break;
    case Place::options: options(s, keys_waiting, now); break;
    case Place::play: play(s, keys_waiting, now); break;
    case Place::quit:
      if (now >= ready_at_ && keys_waiting == 0) {
        key_at(now, rng_.pick(any_keys));
        ready_at_ = now + sec;
      }
      break;
  }
  // A person looks again within a few hundredths of a second.
  return now + rng_.range(5 * ms, 25 * ms);
}

// The menu item to go for: 0 game A, 1 game B, 4 options, 5 quit.
int SoakPlayer::choose_goal(Nanos now) {
  if (now >= budget_end_) return 5;
  const auto r = rng_.range(0, 99);
  return r < 22 ? 4 : r < 58 ? 0 : r < 97 ? 1 : 5;
}

void SoakPlayer::menu(const GameState& s, std::size_t keys_waiting, Nanos now) {
  let_go(now);
  if (now - watch_.entered() < 20 * ms) return;
  if (rng_.chance(0.004)) key_at(now, rng_.pick(stray_keys));
  if (joystick_ && now >= flick_until_ && rng_.chance(0.002)) {
    const int push = static_cast<int>(rng_.range(15, 120));
    flick(now, stick_x_, rng_.chance(0.5) ? cy_ - push : cy_ + push, rng_.range(3 * ms, 40 * ms), stick_x_, cy_);
  }
  if (now >= budget_end_) goal_ = 5;
  if (now < ready_at_ || keys_waiting > 0 || now < flick_until_ || !buttons_free(now)) return;
  const float choice = s.menu_choice;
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

void SoakPlayer::make_plan() {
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

void SoakPlayer::options(const GameState& s, std::size_t keys_waiting, Nanos now) {
  let_go(now);
  if (now - watch_.entered() < 50 * ms) return;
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
  if (now < ready_at_ || keys_waiting > 0 || now < flick_until_ || !buttons_free(now) ||
      now < watch_.sound_end()) {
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
  if (st.item == 1 && st.number <= 23) ++counts_.pictures_asked;
  if (st.item != 3) ++step_;
  ready_at_ = now + rng_.range(150 * ms, 1200 * ms);
}

void SoakPlayer::play(const GameState& s, std::size_t keys_waiting, Nanos now) {
  if (now >= play_end_) quitting_ = true;
  if (quitting_ && now >= ready_at_ && keys_waiting < 2) {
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
    if (now - watch_.entered() > 500 * ms && now >= run_at_ && press(0, now, rng_.range(100 * ms, 3 * sec))) {
      run_at_ = now + rng_.range(500 * ms, 6 * sec);
    }
  }
  if (now >= steer_at_ && keys_waiting < 3) {
    key_at(now, rng_.chance(0.9) ? (rng_.chance(0.5) ? "4" : "6") : rng_.pick(stray_keys));
    steer_at_ = now + rng_.range(100 * ms, 3 * sec);
  }
}

}  // namespace qolt::soak
