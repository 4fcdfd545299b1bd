// The game's stack in the browser: an emscripten fiber. A switch unwinds the wasm stack that
// is left into its fiber's own buffer and rewinds the other's (the program's stack
// suspension), so the game's calls in progress are kept while the page's loop runs, sleeps and
// hands the browser its turns.
#include "session/game_stack.hpp"

#include <emscripten/fiber.h>

#include <cstdlib>
#include <memory>
#include <utility>

namespace qolt {

namespace {
// What each fiber keeps of its wasm stack while the other runs: the game's calls at the
// deepest sync are a few routines deep.
constexpr std::size_t unwound_bytes = 256 * 1024;
}  // namespace

struct GameStack::Context {
  emscripten_fiber_t game{};
  emscripten_fiber_t driver{};
  std::unique_ptr<unsigned char[]> c_stack;
  std::unique_ptr<unsigned char[]> game_unwound;
  std::unique_ptr<unsigned char[]> driver_unwound;
  bool driver_known = false;
};

struct GameStackEntry {
  static void run(void* arg) {
    GameStack& s = *static_cast<GameStack*>(arg);
    s.body_();
    s.finished_ = true;
    // A fiber's entry must not return: it hands control back for good.
    for (;;) emscripten_fiber_swap(&s.context_->game, &s.context_->driver);
  }
};

GameStack::GameStack(std::function<void()> body) : body_(std::move(body)), context_(std::make_unique<Context>()) {
  Context& c = *context_;
  c.c_stack.reset(new unsigned char[stack_bytes]);
  c.game_unwound.reset(new unsigned char[unwound_bytes]);
  c.driver_unwound.reset(new unsigned char[unwound_bytes]);
  emscripten_fiber_init(&c.game, &GameStackEntry::run, this, c.c_stack.get(), stack_bytes, c.game_unwound.get(),
                        unwound_bytes);
}

GameStack::~GameStack() = default;

void GameStack::resume() {
  if (finished_) return;
  Context& c = *context_;
  // The driver is whatever context resumes the game: it is captured at the first switch.
  if (!c.driver_known) {
    emscripten_fiber_init_from_current_context(&c.driver, c.driver_unwound.get(), unwound_bytes);
    c.driver_known = true;
  }
  emscripten_fiber_swap(&c.driver, &c.game);
}

void GameStack::suspend() { emscripten_fiber_swap(&context_->game, &context_->driver); }

}  // namespace qolt
