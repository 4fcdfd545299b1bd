// The game's stack natively: a Boost.Context fiber on a stack with a guard page below it, so
// that running off its end faults at once instead of writing over the heap. Under
// AddressSanitizer every switch is announced to it, so that it keeps track of which stack is
// in use (its checks of the stack and of exceptions thrown on it stay exact).
#include "session/game_stack.hpp"

#include <boost/context/fiber.hpp>
#include <boost/context/protected_fixedsize_stack.hpp>

#include <utility>

#if defined(__SANITIZE_ADDRESS__)
#define QOLT_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QOLT_ASAN 1
#endif
#endif
#if QOLT_ASAN
#include <sanitizer/common_interface_defs.h>
#endif

namespace qolt {

namespace ctx = boost::context;

struct GameStack::Context {
  ctx::fiber game;    // the game while the driver runs
  ctx::fiber driver;  // the driver while the game runs
  ctx::stack_context stack{};
#if QOLT_ASAN
  void* driver_fake = nullptr;
  void* game_fake = nullptr;
  const void* driver_bottom = nullptr;
  std::size_t driver_size = 0;
#endif
};

namespace {

// The guarded stack, telling where it lies (for the sanitizer's bookkeeping).
class RecordedStack {
 public:
  explicit RecordedStack(ctx::stack_context* where) : where_(where), stack_(GameStack::stack_bytes) {}
  ctx::stack_context allocate() {
    *where_ = stack_.allocate();
    return *where_;
  }
  void deallocate(ctx::stack_context& sc) noexcept { stack_.deallocate(sc); }

 private:
  ctx::stack_context* where_;
  ctx::protected_fixedsize_stack stack_;
};

}  // namespace

struct GameStackEntry {
  static ctx::fiber run(GameStack& s, ctx::fiber&& driver) {
    GameStack::Context& c = *s.context_;
    c.driver = std::move(driver);
#if QOLT_ASAN
    __sanitizer_finish_switch_fiber(nullptr, &c.driver_bottom, &c.driver_size);
#endif
    s.body_();
    s.finished_ = true;
#if QOLT_ASAN
    // The fiber ends here: its fake stack goes with it.
    __sanitizer_start_switch_fiber(nullptr, c.driver_bottom, c.driver_size);
#endif
    return std::move(c.driver);
  }
};

GameStack::GameStack(std::function<void()> body) : body_(std::move(body)), context_(std::make_unique<Context>()) {
  context_->game = ctx::fiber(std::allocator_arg, RecordedStack(&context_->stack),
                              [this](ctx::fiber&& driver) { return GameStackEntry::run(*this, std::move(driver)); });
}

GameStack::~GameStack() = default;

void GameStack::resume() {
  if (finished_) return;
  Context& c = *context_;
#if QOLT_ASAN
  const char* top = static_cast<const char*>(c.stack.sp);
  const void* bottom = c.stack.sp ? top - c.stack.size : nullptr;
  __sanitizer_start_switch_fiber(&c.driver_fake, bottom, c.stack.size);
#endif
  c.game = std::move(c.game).resume();
#if QOLT_ASAN
  __sanitizer_finish_switch_fiber(c.driver_fake, nullptr, nullptr);
#endif
}

void GameStack::suspend() {
  Context& c = *context_;
#if QOLT_ASAN
  __sanitizer_start_switch_fiber(&c.game_fake, c.driver_bottom, c.driver_size);
#endif
  c.driver = std::move(c.driver).resume();
#if QOLT_ASAN
  __sanitizer_finish_switch_fiber(c.game_fake, &c.driver_bottom, &c.driver_size);
#endif
}

}  // namespace qolt
