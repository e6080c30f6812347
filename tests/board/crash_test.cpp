// The server SIGKILLed at random instants during a stream of submissions:
// every submission it acknowledged before a kill is on the board afterwards,
// and none twice. Bounded: a few rounds of at most a second of submissions
// each (QWEL_BOARD_KILL_ROUNDS sets how many).
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <random>
#include <thread>

#include "board_client.hpp"
#include "support/board_process.hpp"
#include "support/played_replay.hpp"
#include "test_folder.hpp"

namespace qwel::board_test {
namespace {

struct Acknowledged {
  std::string ticket, replay;
  int score;
};

// The board binary on the test's data folder, without rate limits.
support::BoardProcess runBoard(const std::filesystem::path& dataDir, const std::filesystem::path& out) {
  return support::BoardProcess(QWEL_BOARD_BINARY,
                               {"--data-dir", dataDir.string(), "--address-rate", "0", "--register-rate", "0",
                                "--player-rate", "0", "--ticket-rate", "0", "--address-ticket-rate", "0", "--threads", "4"},
                               out);
}

TEST(BoardCrash, EverySubmissionAcknowledgedBeforeAKillIsOnTheBoardOnce) {
  const char* roundsText = std::getenv("QWEL_BOARD_KILL_ROUNDS");
  const int rounds = roundsText ? std::atoi(roundsText) : 10;
  const std::filesystem::path folder = test_support::freshTestFolder("qwel-board-crash");
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("random seed " + std::to_string(seed));
  std::mt19937 random(seed);

  std::vector<Acknowledged> acknowledged;
  BoardClient::Player player;
  int posted = 0;
  for (int round = 0; round < rounds; ++round) {
    support::BoardProcess board = runBoard(folder / "data", folder / ("out-" + std::to_string(round)));
    BoardClient c(board.port());
    if (player.token.empty()) player = c.registerPlayer();
    ASSERT_FALSE(player.token.empty());
    const int killAfterMs = std::uniform_int_distribution(30, 900)(random);
    std::jthread killer([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(killAfterMs));
      board.process().signal(SIGKILL);
    });
    for (;;) {
      const BoardClient::Ticket t = c.ticket(player);
      if (t.id.empty()) break;
      const int potions = std::uniform_int_distribution(0, 3)(random);
      const std::string replay = support::playedReplay(QWEL_TEST_ASSET_DIR, t.seed, "android", {{potions}});
      const Answer a = c.postReplay(player, t.id, replay);
      ++posted;
      if (a.status == 0) break;  // killed before it answered
      ASSERT_EQ(a.status, 200) << a.body;
      ASSERT_EQ(a.body["games"].size(), 1u);
      EXPECT_EQ(a.body["games"][0]["score"], potions);
      acknowledged.push_back({t.id, replay, potions});
    }
    killer.join();
    ASSERT_TRUE(board.process().wait(std::chrono::seconds(10)));
  }
  ASSERT_GT(acknowledged.size(), 0u);
  std::cout << posted << " posts, " << acknowledged.size() << " acknowledged, " << rounds << " kills\n";

  // Each acknowledged game is there: posting its replay again records nothing.
  support::BoardProcess board = runBoard(folder / "data", folder / "out-last");
  BoardClient c(board.port());
  int best = 0;
  for (const Acknowledged& k : acknowledged) {
    const Answer again = c.postReplay(player, k.ticket, k.replay);
    ASSERT_EQ(again.status, 200) << again.body;
    EXPECT_EQ(again.body["games"], nlohmann::json::array()) << "an acknowledged game was lost";
    best = std::max(best, k.score);
  }
  EXPECT_GE(c.send("GET", "/v1/players/me", "", player.token).body["best"].get<int>(), best);
  board.process().stop(SIGTERM, std::chrono::seconds(10));

  // And none twice: one row per game of a ticket, as many as the tickets say.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2((folder / "data" / "board.sqlite").c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  auto number = [&](const char* sql) {
    sqlite3_stmt* s = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, sql, -1, &s, nullptr), SQLITE_OK);
    EXPECT_EQ(sqlite3_step(s), SQLITE_ROW);
    const std::int64_t n = sqlite3_column_int64(s, 0);
    sqlite3_finalize(s);
    return n;
  };
  EXPECT_EQ(number("SELECT count(*) FROM (SELECT ticket, game_no FROM games GROUP BY ticket, game_no HAVING count(*) > 1)"), 0);
  EXPECT_EQ(number("SELECT count(*) FROM games"), number("SELECT coalesce(sum(games), 0) FROM tickets"));
  EXPECT_GE(number("SELECT count(*) FROM games"), static_cast<std::int64_t>(acknowledged.size()));
  sqlite3_close(db);
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace qwel::board_test
