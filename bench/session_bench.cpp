// What the session costs its drivers:
//  - ten minutes of play run straight by the headless runner (from one script event to the
//    next), against the same play advanced one world update at a time (an agent's step);
//  - a switch of stacks to the game and back, alone (the game's stack and the driver's), and
//    with the session around it (an advance of one nanosecond of machine time).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "host/headless/headless_runner.hpp"
#include "play_script.hpp"
#include "session/game_stack.hpp"
#include "session/session.hpp"

namespace {

using qolt::Nanos;
constexpr double ten_minutes = 600;

void BM_TenMinutesStraight(benchmark::State& state) {
  const std::vector<qolt::ScriptEvent> events = qolt::bench::play_for(ten_minutes);
  std::uint64_t updates = 0;
  for (auto _ : state) {
    qolt::HeadlessOptions options;
    options.events = events;
    qolt::HeadlessRunner runner(std::move(options));
    const std::unique_ptr<qolt::Session> session = runner.make_session(qolt::PcConfig{});
    runner.run(*session);
    updates = session->world_updates();
  }
  state.counters["world_updates"] = static_cast<double>(updates);
}
BENCHMARK(BM_TenMinutesStraight)->Unit(benchmark::kMillisecond);

void BM_TenMinutesByWorldUpdate(benchmark::State& state) {
  const std::vector<qolt::ScriptEvent> events = qolt::bench::play_for(ten_minutes);
  std::uint64_t updates = 0, calls = 0;
  for (auto _ : state) {
    qolt::Session session{qolt::PcConfig{}};
    calls = 0;
    for (const qolt::ScriptEvent& ev : events) {
      while (session.now() < ev.at && session.running()) {
        session.advance_updates(1, ev.at);
        ++calls;
      }
      if (ev.kind == qolt::InputEvent::Kind::end || !session.running()) break;
      session.deliver(ev);
    }
    updates = session.world_updates();
  }
  state.counters["world_updates"] = static_cast<double>(updates);
  state.counters["advance_calls"] = static_cast<double>(calls);
}
BENCHMARK(BM_TenMinutesByWorldUpdate)->Unit(benchmark::kMillisecond);

void BM_StackSwitchPair(benchmark::State& state) {
  qolt::GameStack* self = nullptr;
  bool stop = false;
  qolt::GameStack stack([&] {
    while (!stop) self->suspend();
  });
  self = &stack;
  for (auto _ : state) stack.resume();
  stop = true;
  stack.resume();
}
BENCHMARK(BM_StackSwitchPair);

void BM_AdvanceOneNanosecond(benchmark::State& state) {
  qolt::Session session(qolt::PcConfig{}, qolt::SessionOptions{}, [](qolt::Game& g) {
    for (;;) g.pc.time().charge(1);
  });
  for (auto _ : state) session.advance_to(session.now() + 1);
}
BENCHMARK(BM_AdvanceOneNanosecond);

}  // namespace

BENCHMARK_MAIN();
