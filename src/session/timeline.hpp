#pragma once
// Save states and the run's recent past. A run is a pure function of its machine (start time
// of day, speed) and its input at their machine times, and at a resume point the program's
// whole state is the game state and the emulated PC: a keyframe copies that, and any later
// moment is a keyframe and the input after it, run again in virtual time.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "game/game.hpp"
#include "session/input_event.hpp"
#include "platform/pc.hpp"

namespace qolt {

// The whole program at a resume point.
struct Keyframe {
  ResumePoint at;
  PcState pc;
  GameState game;
  std::uint64_t world_updates = 0;
  bool operator==(const Keyframe&) const = default;

  Nanos time() const { return pc.now; }
  // About how much memory it holds.
  std::size_t bytes() const;
};

Keyframe take_keyframe(const Game& game, ResumePoint at);
// Puts the game and its PC back as the keyframe holds them (the PC's host stays).
void restore_keyframe(Game& game, const Keyframe& keyframe);

// A moment of a run: a keyframe, the input that reached the PC after it, and the machine time
// it stands for.
// Run again from the keyframe with that input, machine time reaches `moment` exactly as the
// run it was taken from did.
struct SavedMoment {
  std::shared_ptr<const Keyframe> keyframe;
  std::vector<InputEvent> inputs;  // in order, each at or after the keyframe and at or before moment
  Nanos moment = 0;
};

// The keyframes of a run, taken at resume points at least `interval` of machine time apart and
// kept within `memory_limit` (the oldest go first), and every input since the oldest.
class Timeline final : public ResumeWatcher {
 public:
  static constexpr std::size_t default_memory_limit = 64u << 20;
  static constexpr Nanos default_interval = MachineTime::second / 2;

  explicit Timeline(std::size_t memory_limit = default_memory_limit, Nanos interval = default_interval);

  void at_resume_point(Game& game, ResumePoint point) override;
  // The input handed to the PC, at its machine time (never earlier than the last one logged).
  void log_input(const InputEvent& event);

  // The resume point the program passed last (where it is now: the menu, the options, the quit
  // screen's wait, or a routine's start).
  ResumePoint last_point() const { return last_point_; }

  bool empty() const { return keyframes_.empty(); }
  std::size_t keyframe_count() const { return keyframes_.size(); }
  std::size_t memory() const { return memory_; }
  // The machine time of the oldest keyframe: nothing earlier can be gone back to.
  Nanos earliest() const;
  // The latest keyframe at or before `t` (the oldest when `t` is before it), or the one
  // `earlier` keyframes before that where there is one, with the input after it up to `t`;
  // empty when there is no keyframe.
  SavedMoment moment_at(Nanos t, std::size_t earlier = 0) const;
  // The run goes on from `t` another way: keyframes and input after `t` are forgotten.
  void drop_after(Nanos t);
  // Starts over from a loaded moment: its keyframe and input are all there is.
  void reset_to(const SavedMoment& moment);

 private:
  // A keyframe, and how many inputs had been logged when it was taken: input logged after it
  // at its own instant (the run's first sync, the first after a restore) is not in it.
  struct Kept {
    std::shared_ptr<const Keyframe> keyframe;
    std::uint64_t inputs_before = 0;
  };
  ResumePoint last_point_;
  void add(std::shared_ptr<const Keyframe> keyframe);
  std::uint64_t logged() const { return first_input_ + inputs_.size(); }

  std::size_t memory_limit_;
  Nanos interval_;
  std::deque<Kept> keyframes_;
  std::deque<InputEvent> inputs_;
  std::uint64_t first_input_ = 0;  // the number of the input at the front of inputs_
  std::size_t memory_ = 0;
  // After reset_to, every input up to the loaded moment is logged already: a keyframe taken
  // before that moment would count input still to come as in it, so none is taken until then.
  Nanos hold_until_ = -1;
};

}  // namespace qolt
