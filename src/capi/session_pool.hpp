#pragma once
// A pool of threads that run one batch of jobs at a time: each job an index, handed out one
// by one to whichever thread is free, the caller's own thread among them. Threads wait on a
// condition variable between batches; nothing spins.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace qolt {

class SessionPool {
 public:
  // `threads` in all, the caller's included (at least 1).
  explicit SessionPool(int threads);
  ~SessionPool();
  SessionPool(const SessionPool&) = delete;
  SessionPool& operator=(const SessionPool&) = delete;

  int threads() const { return static_cast<int>(workers_.size()) + 1; }
  // Calls job(i) for every i below `count`, spread over the threads; returns when all are done.
  // One batch at a time.
  void run(std::size_t count, const std::function<void(std::size_t)>& job);

 private:
  void work();
  void take_jobs();

  std::vector<std::thread> workers_;
  std::mutex mutex_;
  std::condition_variable start_;  // a batch was handed out (or the pool closes)
  std::condition_variable done_;   // the last worker left the batch
  std::uint64_t batch_ = 0;
  bool closing_ = false;
  int busy_ = 0;  // workers still in the batch

  const std::function<void(std::size_t)>* job_ = nullptr;
  std::size_t count_ = 0;
  std::atomic<std::size_t> next_{0};
};

}  // namespace qolt
