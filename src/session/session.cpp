#include "session/session.hpp"

#include <algorithm>
#include <exception>
#include <utility>

#include "platform/errors.hpp"

namespace qolt {

Session::Session(PcConfig config, SessionOptions options, Program program)
    : options_(options), pc_(*this, config), game_(pc_), program_(std::move(program)), stack_([this] { body(); }) {
  if (options_.keyframes) timeline_ = std::make_unique<Timeline>(options_.keyframe_memory, options_.keyframe_interval);
  game_.watcher = timeline_.get();
  // Start-up runs to the game's first sync, at machine time 0.
  target_ = now();
  run_until_stop();
}

Session::Session(const SavedMoment& start, SessionOptions options)
    : options_(options), pc_(*this, start.keyframe->pc.config), game_(pc_), stack_([this] { body(); }) {
  if (options_.keyframes) {
    timeline_ = std::make_unique<Timeline>(options_.keyframe_memory, options_.keyframe_interval);
    timeline_->reset_to(start);
  }
  game_.watcher = timeline_.get();
  start_ = start;
  replay_ = start;
  replay_next_ = 0;
  target_ = start.moment;
  run_until_stop();
}

Session::~Session() {
  // The game's stack is unwound and returns, so that everything on it is destroyed.
  closing_ = true;
  abandon_ = true;
  while (!stack_.finished()) stack_.resume();
}

// --- The game's stack -----------------------------------------------------------------------------

void Session::body() {
  for (;;) {
    run_once();
    if (closing_) return;
    // The run is over (or given up): back to the driver until the next one is asked for.
    abandon_ = false;
    stack_.suspend();
    if (closing_) return;
    abandon_ = false;
  }
}

void Session::run_once() {
  try {
    if (start_) {
      restore_keyframe(game_, *start_->keyframe);
      run_program(game_, start_->keyframe->at);
    } else if (program_) {
      program_(game_);
      throw ProgramEnd{0};
    } else {
      run_program(game_);
    }
  } catch (const Abandon&) {
    return;
  } catch (const ProgramEnd& end) {
    outcome_ = Advance::ended;
    exit_status_ = end.status;
  } catch (const IllegalFunctionCall& e) {
    outcome_ = Advance::error_stop;
    exit_status_ = 1;
    error_message_ = e.what();
  } catch (const std::exception& e) {
    // Nothing the game does throws anything else; should it, the run stops as at an error.
    outcome_ = Advance::error_stop;
    exit_status_ = 1;
    error_message_ = e.what();
  }
}

void Session::to_driver() {
  on_game_stack_ = false;
  stack_.suspend();
  on_game_stack_ = true;
  if (abandon_) throw Abandon{};
}

Nanos Session::sync(Pc& pc, Nanos now) {
  // The driver worked the PC itself between calls (the error stop prints its message): time
  // passes, and nothing stops.
  if (!on_game_stack_) return std::max(target_, now + 1);
  if (replay_) {
    // Going to a saved moment: its input is handed over at the instants it first arrived at.
    const std::vector<InputEvent>& inputs = replay_->inputs;
    while (replay_next_ < inputs.size() && inputs[replay_next_].at <= now) deliver_input(pc, inputs[replay_next_++], now);
    if (now < replay_->moment)
      return replay_next_ < inputs.size() ? std::min(inputs[replay_next_].at, replay_->moment) : replay_->moment;
    // At the moment: what the speaker still sounds of it is the driver's first sound.
    replay_.reset();
    sound_ = pc.music().sounding_after(now);
  }
  while (now >= target_) {
    outcome_ = Advance::reached;
    to_driver();
  }
  return target_;
}

void Session::sound(const SoundEntry& entry) {
  if (replay_) return;  // a moment gone to is run again unheard
  sound_.push_back(entry);
}

void Session::trace_point(Pc&) {
  if (!on_game_stack_) return;
  if (replay_) {
    if (observer_ != nullptr) observer_->at_replayed_trace_point(game_);
    return;
  }
  if (observer_ != nullptr && !observer_->at_trace_point(game_)) {
    outcome_ = Advance::asked;
    to_driver();
  } else if (game_.world_updates >= update_target_) {
    outcome_ = Advance::reached;
    to_driver();
  }
}

// --- The driver's side ------------------------------------------------------------------------------

void Session::switch_to_game() {
  on_game_stack_ = true;
  stack_.resume();
  on_game_stack_ = false;
}

Advance Session::run_until_stop() {
  switch_to_game();
  update_target_ = UINT64_MAX;
  return outcome_;
}

Advance Session::advance_to(Nanos t) {
  if (!running()) return outcome_;
  if (t <= now()) return Advance::reached;
  target_ = t;
  // The game stood still at a trace point perhaps, with its next sync asked for later.
  pc_.time().sync_no_later_than(t);
  return run_until_stop();
}

Advance Session::advance_updates(std::uint64_t updates, Nanos limit) {
  if (!running()) return outcome_;
  if (updates == 0 || limit <= now()) return Advance::reached;
  update_target_ = game_.world_updates + updates;
  target_ = limit;
  pc_.time().sync_no_later_than(limit);
  return run_until_stop();
}

void Session::deliver(InputEvent event) {
  event.at = now();
  if (timeline_) timeline_->log_input(event);
  deliver_input(pc_, event, event.at);
}

std::vector<SoundEntry> Session::take_sound() {
  std::vector<SoundEntry> out;
  out.swap(sound_);
  return out;
}

SavedMoment Session::save() const { return timeline_ ? timeline_->moment_at(now()) : SavedMoment{}; }

void Session::go_to(const SavedMoment& moment) {
  if (!moment.keyframe) return;
  // The run in progress is given up where it stands (its stack unwound), and the next one
  // starts from the moment's keyframe.
  abandon_ = true;
  if (running()) switch_to_game();
  start_ = moment;
  replay_ = moment;
  replay_next_ = 0;
  sound_.clear();
  outcome_ = Advance::reached;
  exit_status_ = 0;
  error_message_.clear();
  target_ = moment.moment;
  run_until_stop();
}

void Session::load(const SavedMoment& moment) {
  if (!moment.keyframe) return;
  if (timeline_) timeline_->reset_to(moment);
  go_to(moment);
}

}  // namespace qolt
