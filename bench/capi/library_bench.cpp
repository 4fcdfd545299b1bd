// The C library's speed: steps a second with one world update a step and the indexed screen
// read after each, on one core and batched over every core, against the goals of at least
// 100,000 steps a second on one core and 0.8 x cores x that on all of them.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <thread>
#include <vector>

#include "capi/qolt.h"

namespace {

// The actions a player might give, drawn from a fixed sequence: walking, running and jumping
// in turn, so that the steps cost what play costs (a jump's world updates are the dearest).
struct Actions {
  std::uint32_t state = 12345;
  int next() {
    state = state * 1664525u + 1013904223u;
    return static_cast<int>((state >> 24) % QOLT_ACTION_COUNT);
  }
};

qolt_session* new_game(std::int64_t start_ns) {
  qolt_config c;
  qolt_config_init(&c);
  c.start_time_of_day_ns = start_ns;
  return qolt_new(&c);
}

// One session: each iteration is one step of one world update and the screen's 64,000 bytes.
void BM_StepOneCore(benchmark::State& state) {
  qolt_session* start = new_game(9LL * 3600 * 1'000'000'000);
  qolt_session* s = qolt_copy(start);
  std::vector<std::uint8_t> screen(QOLT_SCREEN_WIDTH * QOLT_SCREEN_HEIGHT);
  Actions actions;
  std::int64_t games = 0;
  for (auto _ : state) {
    const int r = qolt_step_action(s, actions.next(), 1);
    qolt_read_screen(s, screen.data(), screen.size());
    benchmark::DoNotOptimize(screen.data());
    if (r != QOLT_STEP_DONE) {
      // Game over: a new game from the copy of the start (not timed).
      state.PauseTiming();
      qolt_free(s);
      s = qolt_copy(start);
      ++games;
      state.ResumeTiming();
    }
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["games_over"] = static_cast<double>(games);
  qolt_free(s);
  qolt_free(start);
}
BENCHMARK(BM_StepOneCore)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

// The same without reading the screen: what the game's own work costs.
void BM_StepOneCoreNoObservation(benchmark::State& state) {
  qolt_session* start = new_game(9LL * 3600 * 1'000'000'000);
  qolt_session* s = qolt_copy(start);
  Actions actions;
  for (auto _ : state) {
    if (qolt_step_action(s, actions.next(), 1) != QOLT_STEP_DONE) {
      state.PauseTiming();
      qolt_free(s);
      s = qolt_copy(start);
      state.ResumeTiming();
    }
  }
  state.SetItemsProcessed(state.iterations());
  qolt_free(s);
  qolt_free(start);
}
BENCHMARK(BM_StepOneCoreNoObservation)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

// range(0) sessions a thread, stepped together on a pool of range(1) threads (1, or one per
// core), each step writing every session's screen into one block.
void BM_StepBatch(benchmark::State& state) {
  const int threads = static_cast<int>(state.range(1));
  const std::size_t n = static_cast<std::size_t>(state.range(0) * threads);
  qolt_session* start = new_game(9LL * 3600 * 1'000'000'000);
  std::vector<qolt_session*> sessions(n);
  for (qolt_session*& s : sessions) s = qolt_copy(start);
  qolt_pool* pool = qolt_pool_new(threads);
  std::vector<std::int32_t> acts(n);
  std::vector<qolt_outcome> outcomes(n);
  std::vector<std::uint8_t> screens(n * QOLT_SCREEN_WIDTH * QOLT_SCREEN_HEIGHT);
  std::vector<Actions> actions(n);
  for (std::size_t i = 0; i < n; ++i) actions[i].state = static_cast<std::uint32_t>(i * 7919 + 1);
  for (auto _ : state) {
    for (std::size_t i = 0; i < n; ++i) acts[i] = actions[i].next();
    qolt_pool_step(pool, sessions.data(), acts.data(), n, 1, outcomes.data(), QOLT_OBS_INDEXED, screens.data());
    benchmark::DoNotOptimize(screens.data());
    bool over = false;
    for (const qolt_outcome& o : outcomes) over = over || o.status != QOLT_STEP_DONE;
    if (!over) continue;
    state.PauseTiming();
    for (std::size_t i = 0; i < n; ++i) {
      if (outcomes[i].status != QOLT_STEP_DONE) {
        qolt_free(sessions[i]);
        sessions[i] = qolt_copy(start);
      }
    }
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(n));
  qolt_pool_free(pool);
  for (qolt_session* s : sessions) qolt_free(s);
  qolt_free(start);
}
BENCHMARK(BM_StepBatch)
    ->ArgsProduct({{1, 4, 16, 64}, {1, static_cast<long>(std::thread::hardware_concurrency())}})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
