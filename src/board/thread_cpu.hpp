// The CPU time the calling thread has used: what one request's work costs,
// whatever the other threads do.
#pragma once

#include <time.h>

#include <chrono>

namespace qwel::board {

inline std::chrono::nanoseconds threadCpuTime() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
}

}  // namespace qwel::board
