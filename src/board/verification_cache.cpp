#include "board/verification_cache.hpp"

namespace qwel::board {

void VerificationCache::dropIdle(Clock::time_point now) {
  while (!entries_.empty() && now - entries_.back().used > idle_) {
    byTicket_.erase(entries_.back().ticket);
    entries_.pop_back();
  }
}

std::unique_ptr<SessionVerification> VerificationCache::take(const std::string& ticket, std::int64_t revision,
                                                             Clock::time_point now) {
  std::unique_ptr<SessionVerification> out;
  {
    std::lock_guard lock(mutex_);
    dropIdle(now);
    const auto it = byTicket_.find(ticket);
    if (it == byTicket_.end()) return nullptr;
    // Another revision: the ticket moved on elsewhere, the entry is of no use.
    if (it->second->revision == revision) out = std::move(it->second->verification);
    entries_.erase(it->second);
    byTicket_.erase(it);
  }
  return out;
}

void VerificationCache::put(const std::string& ticket, std::int64_t revision, std::unique_ptr<SessionVerification> v,
                            Clock::time_point now) {
  if (capacity_ == 0 || !v) return;
  std::unique_ptr<SessionVerification> dropped;  // freed outside the lock
  std::lock_guard lock(mutex_);
  if (const auto it = byTicket_.find(ticket); it != byTicket_.end()) {
    dropped = std::move(it->second->verification);
    entries_.erase(it->second);
    byTicket_.erase(it);
  }
  entries_.push_front({ticket, revision, std::move(v), now});
  byTicket_[ticket] = entries_.begin();
  while (entries_.size() > capacity_) {
    byTicket_.erase(entries_.back().ticket);
    entries_.pop_back();
  }
  dropIdle(now);
}

std::size_t VerificationCache::size() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

}  // namespace qwel::board
