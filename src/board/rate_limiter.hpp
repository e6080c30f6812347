// Token buckets by key (an address, a player): each holds up to `burst`
// requests and refills at `burst` per `period`. Kept in this server's memory
// only, so with several servers each applies its own limits; buckets idle
// long enough to be full again are forgotten.
#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

namespace qwel::board {

class RateLimiter {
 public:
  using Clock = std::chrono::steady_clock;
  RateLimiter(double burst, Clock::duration period) : burst_(burst), period_(period) {}
  // Takes one request for key: 0 when taken; when the bucket is empty,
  // nothing is taken and the answer is the whole seconds until one is free.
  // A burst of 0 sets no limit.
  std::int64_t take(const std::string& key, Clock::time_point now = Clock::now());

 private:
  struct Bucket {
    double tokens;
    Clock::time_point at;
  };
  double burst_;
  Clock::duration period_;
  std::mutex mutex_;
  std::unordered_map<std::string, Bucket> buckets_;
  Clock::time_point lastSweep_{};
};

}  // namespace qwel::board
