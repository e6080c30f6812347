// What keeps the board's database from growing without end: tickets that
// recorded no game are deleted, and replays that hold no player's best and
// no flagged game are dropped, once their ticket has been expired for the
// kept time; SQLite's write-ahead log is checkpointed back under a bound.
// Every step is a short batch, so posts wait for none of it long.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

#include "board/board_store.hpp"

namespace qwel::board {

struct HousekeepingConfig {
  // How long after its expiry an unused ticket stays (a post to it is told
  // it expired, 410, until then; 404 after) and a replay that nobody needs.
  std::int64_t keepSeconds = 7 * 24 * 3600;
  int batch = 500;  // rows a statement touches at most
  std::uintmax_t logBytes = 64 << 20;
  std::chrono::milliseconds logEvery{1000};
  std::chrono::seconds sweepEvery{60};
};

struct HousekeepingTally {
  std::int64_t ticketsDeleted = 0, replaysDropped = 0;
};

// One sweep at now (Unix seconds): batches until none is left or budget is spent.
HousekeepingTally sweep(BoardStore& store, const HousekeepingConfig& config, std::int64_t now,
                        std::chrono::milliseconds budget = std::chrono::seconds(5));

// Runs the log's bound and the sweeps on a thread of its own until it goes.
// A failure (the database away) is said on standard error and tried again
// at the next turn.
class Housekeeper {
 public:
  Housekeeper(BoardStore& store, HousekeepingConfig config, std::function<std::int64_t()> now);
  ~Housekeeper();
  Housekeeper(const Housekeeper&) = delete;
  Housekeeper& operator=(const Housekeeper&) = delete;

 private:
  void run();
  BoardStore& store_;
  HousekeepingConfig config_;
  std::function<std::int64_t()> now_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace qwel::board
