#include "board/refusal_penalty.hpp"

#include <algorithm>
#include <cmath>

namespace qwel::board {

std::int64_t RefusalPenalty::waitFor(const std::string& player, std::int64_t now) {
  std::lock_guard lock(mutex_);
  const auto it = players_.find(player);
  return it == players_.end() ? 0 : std::max<std::int64_t>(0, it->second.until - now);
}

void RefusalPenalty::refused(const std::string& player, std::int64_t now, double cpuSeconds) {
  std::lock_guard lock(mutex_);
  // Streaks an hour past their wait are forgotten.
  if (now - lastSweep_ > kPenaltyMostSeconds) {
    std::erase_if(players_, [&](const auto& kv) { return now - kv.second.until > kPenaltyMostSeconds; });
    lastSweep_ = now;
  }
  Streak& s = players_[player];
  if (s.refusals > 0 && now - s.until > kPenaltyMostSeconds) s.refusals = 0;
  s.refusals = std::min(s.refusals + 1, 31);
  const auto forCpu = static_cast<std::int64_t>(std::ceil(std::max(0.0, cpuSeconds) * kPenaltyPerCpuSecond));
  const std::int64_t wait = std::min(kPenaltyMostSeconds,
                                     std::max(kPenaltyFirstSeconds << std::min(s.refusals - 1, 20), forCpu));
  s.until = now + wait;
}

void RefusalPenalty::accepted(const std::string& player) {
  std::lock_guard lock(mutex_);
  players_.erase(player);
}

}  // namespace qwel::board
