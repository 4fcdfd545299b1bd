/*
 * Runs a batch of indexed jobs on a fixed set of threads, the caller's included. run publishes the
 * batch under the mutex, then every thread draws indices from one shared counter until they run
 * out. Batches must not overlap, as they share these fields.
 */
#include "capi/session_pool.hpp"

#include <algorithm>

namespace qolt {

SessionPool::SessionPool(int threads) {
  // The caller of run also works: 4 threads means 3 workers, 0 or 1 means none.
  const int n = std::max(threads, 1);
  workers_.reserve(static_cast<std::size_t>(n - 1));
  for (int i = 1; i < n; ++i) workers_.emplace_back([this] { work(); });
}

SessionPool::~SessionPool() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    closing_ = true;
  }
  start_.notify_all();
  for (std::thread& t : workers_) t.join();
}

void SessionPool::take_jobs() {
  for (;;) {
    const std::size_t i = next_.fetch_add(1, std::memory_order_relaxed);
    if (i >= count_) return;
    (*job_)(i);
  }
}

void SessionPool::work() {
  std::uint64_t seen = 0;
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      // The batch number still differs if the notify came before this wait, so no batch is missed.
      start_.wait(lock, [&] { return closing_ || batch_ != seen; });
      if (closing_) return;
      seen = batch_;
    }
    take_jobs();
    std::lock_guard<std::mutex> lock(mutex_);
    if (--busy_ == 0) done_.notify_one();
  }
}

void SessionPool::run(std::size_t count, const std::function<void(std::size_t)>& job) {
  if (count == 0) return;
  if (workers_.empty() || count == 1) {
    for (std::size_t i = 0; i < count; ++i) job(i);
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    job_ = &job;
    count_ = count;
    next_.store(0, std::memory_order_relaxed);
    busy_ = static_cast<int>(workers_.size());
    ++batch_;
  }
  start_.notify_all();
  take_jobs();
  std::unique_lock<std::mutex> lock(mutex_);
  // Even a worker that drew no index must check in, since job_ points at the caller's function.
  done_.wait(lock, [&] { return busy_ == 0; });
}

}  // namespace qolt
