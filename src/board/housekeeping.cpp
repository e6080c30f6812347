#include "board/housekeeping.hpp"

#include <iostream>
#include <random>

namespace qwel::board {

HousekeepingTally sweep(BoardStore& store, const HousekeepingConfig& config, std::int64_t now,
                        std::chrono::milliseconds budget) {
  const auto deadline = std::chrono::steady_clock::now() + budget;
  const std::int64_t before = now - config.keepSeconds;
  HousekeepingTally tally;
  for (bool more = true; more && std::chrono::steady_clock::now() < deadline;) {
    const int tickets = store.deleteUnusedTickets(before, config.batch);
    const int replays = store.dropStaleReplays(before, config.batch);
    tally.ticketsDeleted += tickets;
    tally.replaysDropped += replays;
    more = tickets == config.batch || replays == config.batch;
  }
  return tally;
}

Housekeeper::Housekeeper(BoardStore& store, HousekeepingConfig config, std::function<std::int64_t()> now)
    : store_(store), config_(config), now_(std::move(now)), thread_([this] { run(); }) {}

Housekeeper::~Housekeeper() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void Housekeeper::run() {
  // Servers that share a database sweep at different moments.
  std::random_device entropy;
  std::uniform_int_distribution<long> spread(0, std::chrono::milliseconds(config_.sweepEvery).count());
  auto nextSweep = std::chrono::steady_clock::now() + std::chrono::milliseconds(spread(entropy));
  std::unique_lock lock(mutex_);
  while (!wake_.wait_for(lock, config_.logEvery, [this] { return stopping_; })) {
    lock.unlock();
    try {
      store_.boundLog(config_.logBytes);
      if (std::chrono::steady_clock::now() >= nextSweep) {
        nextSweep = std::chrono::steady_clock::now() + config_.sweepEvery;
        const HousekeepingTally t = sweep(store_, config_, now_());
        if (t.ticketsDeleted > 0 || t.replaysDropped > 0)
          std::cerr << "qwel-board: housekeeping: deleted " << t.ticketsDeleted << " unused tickets, dropped "
                    << t.replaysDropped << " replays\n";
      }
    } catch (const std::exception& e) {
      std::cerr << "qwel-board: housekeeping: " << e.what() << '\n';
    }
    lock.lock();
  }
}

}  // namespace qwel::board
