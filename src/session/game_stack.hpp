#pragma once
// The game's own call stack. The game's routines block: they run on, operation after
// operation, and never return to whoever started them. Run on a stack of their own, they can be
// set aside at any point of that run and taken up again later, so that the driver (a window's
// loop, a frontend's frame, an agent's step) owns the loop and the game is advanced by it.
//
// Natively the stack is a Boost.Context fiber; in the browser it is an emscripten fiber over
// the program's stack suspension. Both build from this one interface.
#include <cstddef>
#include <functional>
#include <memory>

namespace qolt {

class GameStack {
 public:
  // The stack is large beside what the game needs (a few routines deep, the flood fill's
  // spans kept on the heap), and guarded below where the platform allows it.
  static constexpr std::size_t stack_bytes = 1u << 20;

  // `body` runs on the new stack from the first resume(); it must not let an exception out and
  // must not return until the stack is to be given up (then resume() returns a last time).
  explicit GameStack(std::function<void()> body);
  ~GameStack();
  GameStack(const GameStack&) = delete;
  GameStack& operator=(const GameStack&) = delete;

  // From the driver: runs the body until it calls suspend() (or returns).
  void resume();
  // From the body: hands control back to the driver, whose resume() returns; goes on when the
  // driver resumes again.
  void suspend();
  // The body has returned: nothing is left to resume.
  bool finished() const { return finished_; }

 private:
  struct Context;
  std::function<void()> body_;
  std::unique_ptr<Context> context_;
  bool finished_ = false;

  friend struct GameStackEntry;
};

}  // namespace qolt
