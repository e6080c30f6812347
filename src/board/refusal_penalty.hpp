// Slows a player whose replays are refused: after a replay refused for what
// it holds (a 422, once it has been read or played), the player's next post
// waits 2 s, then twice as long after each refusal in a row, and at least
// 100 times the CPU time the refused post cost, up to an hour; an accepted
// post, or an hour without refusals, forgets it. So a replay made to cost
// verification time cannot be sent again and again for free: a player's
// refused posts take at most a hundredth of a core. Kept in this server's
// memory, as the rate limits are.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

namespace qwel::board {

constexpr std::int64_t kPenaltyFirstSeconds = 2;
constexpr std::int64_t kPenaltyMostSeconds = 3600;
constexpr double kPenaltyPerCpuSecond = 100;

class RefusalPenalty {
 public:
  // The whole seconds the player must still wait at now (Unix seconds); 0: none.
  std::int64_t waitFor(const std::string& player, std::int64_t now);
  void refused(const std::string& player, std::int64_t now, double cpuSeconds = 0);
  void accepted(const std::string& player);

 private:
  struct Streak {
    int refusals = 0;
    std::int64_t until = 0;  // no post before this
  };
  std::mutex mutex_;
  std::unordered_map<std::string, Streak> players_;
  std::int64_t lastSweep_ = 0;
};

}  // namespace qwel::board
