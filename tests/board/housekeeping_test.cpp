// What housekeeping deletes and keeps, on both engines, through the API a
// client sees; and SQLite's write-ahead log kept under its bound while
// readers never stop.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "board/housekeeping.hpp"
#include "board_client.hpp"
#include "engine_database.hpp"
#include "support/played_replay.hpp"
#include "test_folder.hpp"

namespace qwel::board_test {
namespace {

using nlohmann::json;
constexpr std::int64_t kDay = 24 * 3600;

class Housekeeping : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    folder_ = test_support::freshTestFolder("qwel-board-housekeeping");
    board::ServiceConfig service;
    service.assets = QWEL_TEST_ASSET_DIR;
    service.now = [this] { return clock_.load(); };
    board::HttpConfig http;
    http.addressPerMinute = http.registrationsPerHour = http.playerPerMinute = http.readsPerMinute = 0;
    board_ = std::make_unique<support::LocalBoard>(freshBoardDatabase(GetParam(), folder_, "housekeeping"), service,
                                                   http);
    client_ = std::make_unique<BoardClient>(board_->port());
  }
  void TearDown() override {
    board_.reset();
    std::filesystem::remove_all(folder_);
  }
  board::HousekeepingTally sweepAt(std::int64_t at) {
    board::HousekeepingConfig config;  // the defaults: a week kept past expiry
    config.batch = 100;
    return board::sweep(board_->store(), config, at);
  }
  std::string replayOf(const BoardClient::Ticket& t, int potions) {
    return support::playedReplay(QWEL_TEST_ASSET_DIR, t.seed, "android", {{potions}});
  }

  std::filesystem::path folder_;
  std::atomic<std::int64_t> clock_{1'800'000'000};
  std::unique_ptr<support::LocalBoard> board_;
  std::unique_ptr<BoardClient> client_;
};

TEST_P(Housekeeping, DeletesUnusedTicketsAndDropsReplaysNobodyNeeds) {
  BoardClient& c = *client_;
  const std::int64_t issued = clock_;
  const auto ada = c.registerPlayer();
  const auto bea = c.registerPlayer();
  // Ada's best moves from her first ticket to her second; her third is never
  // used and her fourth holds a flagged game only.
  const auto first = c.ticket(ada), second = c.ticket(ada), unused = c.ticket(ada), flagged = c.ticket(ada);
  const std::string firstReplay = replayOf(first, 3), secondReplay = replayOf(second, 5);
  ASSERT_EQ(c.postReplay(ada, first.id, firstReplay).status, 200);
  ASSERT_EQ(c.postReplay(ada, second.id, secondReplay).status, 200);
  const Answer bot = c.postReplay(ada, flagged.id, "seed " + std::to_string(flagged.seed) + "\nplatform android\nwin 12\nmiss\n");
  ASSERT_EQ(bot.body["games"][0]["flagged"], true) << bot.body;
  // Bea's unused ticket is issued three days later.
  clock_ += 3 * kDay;
  const auto beas = c.ticket(bea);
  // Unused tickets beyond one batch: all go in one sweep.
  for (int k = 0; k < 250; ++k) {
    board::TicketRow t;
    t.id = std::string(24, 'e') + std::to_string(10'000'000 + k);
    t.player = ada.id;
    t.platform = "android";
    t.issuedAt = issued;
    t.expiresAt = issued + 7 * kDay;
    board_->store().addTicket(t);
  }

  // Until a week past their expiry, everything stays.
  const std::int64_t expiry = issued + 7 * kDay;
  EXPECT_EQ(sweepAt(expiry + 7 * kDay).ticketsDeleted, 0);
  const board::HousekeepingTally tally = sweepAt(expiry + 7 * kDay + 1);
  EXPECT_EQ(tally.ticketsDeleted, 251);
  EXPECT_EQ(tally.replaysDropped, 1);
  clock_ = expiry + 7 * kDay + 1;

  expectRefusals({
      {"a deleted ticket", c.postReplay(ada, unused.id, replayOf(unused, 1)), 404, "not_found"},
      {"a ticket whose replay was dropped", c.postReplay(ada, first.id, firstReplay), 410, "ticket_expired"},
  });
  // The best's replay is kept: a repeat of it is still known as one.
  const Answer repeat = c.postReplay(ada, second.id, secondReplay);
  EXPECT_EQ(repeat.status, 200) << repeat.body;
  EXPECT_EQ(repeat.body["games"], json::array());
  EXPECT_TRUE(board_->store().ticket(flagged.id)->accepted) << "the flagged game's replay was dropped";
  EXPECT_TRUE(board_->store().ticket(beas.id)) << "a ticket was deleted before its week past expiry";
  EXPECT_FALSE(board_->store().ticket(first.id)->accepted);
  // The board is as it was.
  const json top = c.send("GET", "/v1/board/top").body;
  EXPECT_EQ(top["total"], 1);
  EXPECT_EQ(top["entries"][0]["score"], 5);
}

INSTANTIATE_TEST_SUITE_P(Engines, Housekeeping, ::testing::Values("sqlite", "postgres"),
                         [](const auto& param) { return param.param; });

// Writes while readers that overlap never stop: SQLite starts its log again
// only at a moment when no reader is on it, so the log grows past any bound
// and stays at its largest. The housekeeper cuts it back whenever it passes
// its bound.
TEST(HousekeepingLog, SqliteLogStaysBoundedUnderEndlessReads) {
  const std::filesystem::path folder = test_support::freshTestFolder("qwel-board-wal");
  const std::filesystem::path file = folder / "board.sqlite";
  board::BoardStore store(support::migratedDatabase({file, ""}));
  store.addPlayer(std::string(32, 'a'), std::string(64, 'b'), 0);
  board::HousekeepingConfig config;
  config.logBytes = 4 << 20;
  config.logEvery = std::chrono::milliseconds(100);
  std::atomic<bool> done{false};
  std::atomic<std::uintmax_t> largest{0};
  {
    board::Housekeeper housekeeper(store, config, [] { return std::int64_t{0}; });
    // Readers that never stop, and overlap.
    std::vector<std::jthread> readers;
    for (int k = 0; k < 4; ++k)
      readers.emplace_back([&] {
        while (!done) {
          (void)store.top(100, 0);
          (void)store.standing(std::string(32, 'a'));
        }
      });
    std::jthread watcher([&] {
      while (!done) {
        std::error_code ec;
        largest = std::max<std::uintmax_t>(largest, std::filesystem::file_size(file.string() + "-wal", ec));
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    });
    // 80 MB of replays, which the log would hold all of (and more).
    const std::string replay = "seed 1\nplatform android\n" + std::string(100'000, '#') + "\n";
    for (int k = 0; k < 800; ++k) {
      board::TicketRow t;
      t.id = std::to_string(100'000'000 + k) + std::string(23, 'c');
      t.player = std::string(32, 'a');
      t.platform = "android";
      store.addTicket(t);
      ASSERT_TRUE(store.acceptReplay(t, replay, false, {{1, 1, true}}, 0));
    }
    // Once the writes stop, the log is cut back under its bound at the
    // housekeeper's next turns.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    std::error_code ec;
    while (std::filesystem::file_size(file.string() + "-wal", ec) > config.logBytes &&
           std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_LE(std::filesystem::file_size(file.string() + "-wal", ec), config.logBytes);
    done = true;
  }
  // While they went on, it grew past its bound by what came between two
  // turns of the housekeeper.
  std::cout << "the largest log: " << largest / 1024 << " KiB\n";
  EXPECT_LT(largest, std::uintmax_t{16} << 20);
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace qwel::board_test
