#include "board/rate_limiter.hpp"

#include <algorithm>
#include <cmath>

namespace qwel::board {

std::int64_t RateLimiter::take(const std::string& key, Clock::time_point now) {
  if (burst_ <= 0) return 0;  // no limit
  const double perSecond = burst_ / std::chrono::duration<double>(period_).count();
  std::lock_guard lock(mutex_);
  if (now - lastSweep_ > period_) {
    std::erase_if(buckets_, [&](const auto& kv) {
      return kv.second.tokens + std::chrono::duration<double>(now - kv.second.at).count() * perSecond >= burst_;
    });
    lastSweep_ = now;
  }
  auto [it, fresh] = buckets_.try_emplace(key, Bucket{burst_, now});
  Bucket& b = it->second;
  if (!fresh) {
    b.tokens = std::min(burst_, b.tokens + std::chrono::duration<double>(now - b.at).count() * perSecond);
    b.at = now;
  }
  if (b.tokens >= 1) {
    b.tokens -= 1;
    return 0;
  }
  return std::max<std::int64_t>(1, static_cast<std::int64_t>(std::ceil((1 - b.tokens) / perSecond)));
}

}  // namespace qwel::board
