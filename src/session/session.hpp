#pragma once
// A session: the one way to run the game. The game runs on a stack of its own; a driver (the
// window's or the page's loop, the headless runner, a frontend's frame, an agent's step) owns
// the loop. Between its calls the game stands still at a sync instant of machine time, and the
// driver hands it input, reads the screen and the speaker, and saves or loads the moment. Each
// advance call is one switch of stacks to the game and one back, however many syncs it spans.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/game.hpp"
#include "platform/host.hpp"
#include "platform/pc.hpp"
#include "session/game_stack.hpp"
#include "session/input_event.hpp"
#include "session/timeline.hpp"

namespace qolt {

// Told at every trace point (the start of a world update) on the game's stack, while the
// game stands between two operations. It may read the game but not advance it; false asks the
// session to stop there (the advance call then returns Advance::asked).
class TracePointObserver {
 public:
  virtual ~TracePointObserver() = default;
  virtual bool at_trace_point(const Game& game) = 0;
  // A trace point passed again while the session goes to a saved moment (what a replay runs
  // through; nothing to write, but a test may compare it with the first time).
  virtual void at_replayed_trace_point(const Game& game) { (void)game; }
};

struct SessionOptions {
  // Keyframes at resume points, for save states and rewinding: none (a run that never saves),
  // or at least `keyframe_interval` of machine time apart within `keyframe_memory`.
  bool keyframes = false;
  std::size_t keyframe_memory = Timeline::default_memory_limit;
  Nanos keyframe_interval = Timeline::default_interval;
};

// Why an advance call returned.
enum class Advance {
  reached,     // the machine time, or the number of world updates, asked for
  asked,       // the trace-point observer asked to stop
  ended,       // the program ended (the quit screen): exit_status()
  error_stop,  // the program stopped with an error: error_message(), exit status 1
};

class Session final : private Host {
 public:
  // What runs on the session's stack: the game's program (run_program), or in tests a stand-in
  // that works the PC in a way of its own. One that returns ends the program with status 0.
  using Program = std::function<void(Game&)>;

  // A machine from start-up. The game runs to its first sync (machine time 0) before this
  // returns, so that input delivered now meets it where every host's first input always did.
  explicit Session(PcConfig config, SessionOptions options = {}, Program program = {});
  // The moment of a save state: its keyframe restored and its input run again, unseen and
  // unheard, up to its moment, where the session stands when this returns.
  explicit Session(const SavedMoment& start, SessionOptions options = {});
  ~Session() override;
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // --- Advancing ---
  Nanos now() const { return pc_.time().now(); }
  // Runs the game on until machine time `t` (nothing happens when it is reached already).
  Advance advance_to(Nanos t);
  // Runs the game on until `updates` more world updates have started (it then stands at the
  // trace point of the last one), or until machine time `limit`, whichever comes first.
  Advance advance_updates(std::uint64_t updates, Nanos limit);
  // Still running: neither ended nor stopped with an error.
  bool running() const { return outcome_ == Advance::reached || outcome_ == Advance::asked; }
  int exit_status() const { return exit_status_; }
  const std::string& error_message() const { return error_message_; }

  // --- Input, at machine time now() ---
  // Hands one input event to the PC (its `at` becomes now()) and keeps it for save states.
  void deliver(InputEvent event);

  // --- Reading ---
  const Pc& pc() const { return pc_; }
  Pc& pc() { return pc_; }  // the error stop's message is printed on its screen
  const Game& game() const { return game_; }
  std::uint64_t world_updates() const { return game_.world_updates; }
  // The speaker's entries handed over since the last call, in order (after a load: the
  // entries of the loaded moment that still sound, first).
  std::vector<SoundEntry> take_sound();
  void set_trace_observer(TracePointObserver* observer) { observer_ = observer; }

  // --- Save states ---
  // Null when the session keeps no keyframes.
  Timeline* timeline() { return timeline_.get(); }
  const Timeline* timeline() const { return timeline_.get(); }
  // The moment now, as a save state holds it (empty without keyframes).
  SavedMoment save() const;
  // Goes to a saved moment: the run in progress is abandoned, the moment's keyframe restored
  // and its input run again up to the moment. The keyframes are left as they are (a step of
  // rewinding goes back into them).
  void go_to(const SavedMoment& moment);
  // Loads a save state: its keyframe and input are all the session keeps of the past, and it
  // goes to its moment.
  void load(const SavedMoment& moment);

 private:
  struct Abandon {};  // unwinds the game's stack when the run is given up (a load, the end)

  Nanos sync(Pc& pc, Nanos now) override;
  void sound(const SoundEntry& entry) override;
  void trace_point(Pc& pc) override;

  void body();           // on the game's stack
  void run_once();       // one run, from start-up or the keyframe to start from
  void switch_to_game();
  void to_driver();      // from the game's stack; throws Abandon when the run is given up
  Advance run_until_stop();

  SessionOptions options_;
  Pc pc_;
  Game game_;
  std::unique_ptr<Timeline> timeline_;
  TracePointObserver* observer_ = nullptr;
  Program program_;  // empty: the game
  GameStack stack_;

  Nanos target_ = 0;                     // the machine time the game stands still at
  std::uint64_t update_target_ = UINT64_MAX;  // the world update count it stops at
  Advance outcome_ = Advance::reached;
  int exit_status_ = 0;
  std::string error_message_;
  bool abandon_ = false;  // the run in progress is given up at its next stop
  bool closing_ = false;  // the session is being destroyed: the game's stack returns
  bool on_game_stack_ = false;  // the game runs (rather than the driver)

  // The run to start when the stack takes up the next one: from start-up, or from this moment.
  std::optional<SavedMoment> start_;
  // The moment's input still to be run again, while the session goes to it.
  std::optional<SavedMoment> replay_;
  std::size_t replay_next_ = 0;
  std::vector<SoundEntry> sound_;
};

}  // namespace qolt
