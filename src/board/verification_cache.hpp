// The verifications of sessions whose tickets are still open, kept in this
// server's memory so that a session's next post plays only the games it
// adds: each is taken out by the post that carries the session on (at the
// ticket's revision it was played to) and put back once that post is
// stored. Bounded: the least recently used goes first, and one idle for
// the given time is dropped. A post that finds none (another server, a
// restart, an eviction) plays the whole session, with the same result.
#pragma once

#include <chrono>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "board/verifier.hpp"

namespace qwel::board {

class VerificationCache {
 public:
  using Clock = std::chrono::steady_clock;
  VerificationCache(std::size_t capacity, Clock::duration idle) : capacity_(capacity), idle_(idle) {}

  // The ticket's verification played to revision, taken out; none else.
  std::unique_ptr<SessionVerification> take(const std::string& ticket, std::int64_t revision,
                                            Clock::time_point now = Clock::now());
  void put(const std::string& ticket, std::int64_t revision, std::unique_ptr<SessionVerification> v,
           Clock::time_point now = Clock::now());
  std::size_t size() const;

 private:
  struct Entry {
    std::string ticket;
    std::int64_t revision;
    std::unique_ptr<SessionVerification> verification;
    Clock::time_point used;
  };
  void dropIdle(Clock::time_point now);
  std::size_t capacity_;
  Clock::duration idle_;
  mutable std::mutex mutex_;
  std::list<Entry> entries_;  // most recently used first
  std::unordered_map<std::string, std::list<Entry>::iterator> byTicket_;
};

}  // namespace qwel::board
