// A fixed set of threads running jobs from a bounded queue: the front hands
// it the requests that wait on the database or on a verification, so that
// no slow request holds up the connections.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace qwel::board {

class WorkerPool {
 public:
  WorkerPool(int threads, std::size_t queueLimit);
  ~WorkerPool();  // stop()
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Queues job; false, with nothing queued, when queueLimit jobs already wait.
  bool submit(std::function<void()> job);
  // Runs every queued job to its end, then joins the threads.
  void stop();

  std::size_t waiting() const { return waiting_.load(); }
  std::size_t busy() const { return busy_.load(); }

 private:
  void work();

  std::size_t queueLimit_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> queue_;
  bool stopping_ = false;
  std::atomic<std::size_t> waiting_{0}, busy_{0};
  std::vector<std::thread> threads_;
};

}  // namespace qwel::board
