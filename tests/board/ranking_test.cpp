// Ranks and pages of the board from its counts, on both engines: they must be
// the board's own order (score, then the earlier game) wherever the game ids
// stand, under concurrent posts, and on a board upgraded from before the
// counts.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <random>
#include <thread>

#include "board/board_store.hpp"
#include "board/schema.hpp"
#include "engine_database.hpp"
#include "test_folder.hpp"

namespace qwel::board_test {
namespace {

using board::BoardPage;
using board::BoardStore;
using board::NewGame;

constexpr std::int64_t kNow = 1'800'000'000;

class Ranking : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    folder_ = test_support::freshTestFolder("qwel-board-ranking");
    db_ = freshBoardDatabase(GetParam(), folder_, "ranking");
  }
  void TearDown() override {
    store_.reset();
    std::filesystem::remove_all(folder_);
  }
  BoardStore& store() {
    if (!store_) store_ = std::make_unique<BoardStore>(support::migratedDatabase(db_));
    return *store_;
  }

  std::string addPlayer() {
    const int n = ++made_;
    store().addPlayer(hexId(n), hexId(n) + hexId(n), kNow);
    return hexId(n);
  }
  // A ticket of player's on which games are recorded at once, as a post
  // that proved them would record them.
  bool post(const std::string& player, const std::vector<NewGame>& games) {
    board::TicketRow t;
    t.id = hexId(++made_);
    t.player = player;
    t.platform = "android";
    t.issuedAt = kNow;
    t.expiresAt = kNow + 3600;
    store().addTicket(t);
    return store().acceptReplay(t, "seed 1\nplatform android\n", false, games, kNow);
  }
  // The next game ids are from id on.
  void nextGameIdsFrom(std::int64_t id) {
    support::RawSql sql(db_);
    if (sql.postgres()) sql.exec("SELECT setval(pg_get_serial_sequence('games', 'id'), " + std::to_string(id - 1) + ")");
    else sql.exec("UPDATE sqlite_sequence SET seq = " + std::to_string(id - 1) + " WHERE name = 'games'");
  }

  // The whole board, read a page of pageSize at a time from cursor to cursor.
  std::vector<board::BoardEntry> wholeBoard(int pageSize) {
    std::vector<board::BoardEntry> all;
    BoardPage p = store().top(pageSize, 0);
    for (;;) {
      EXPECT_LE(p.entries.size(), static_cast<std::size_t>(pageSize));
      all.insert(all.end(), p.entries.begin(), p.entries.end());
      if (!p.next) break;
      const std::optional<board::BestRow> after = board::cursorFrom(*p.next);
      if (!after) {
        ADD_FAILURE() << "an unreadable cursor " << *p.next;
        break;
      }
      p = store().topAfter(pageSize, *after);
    }
    return all;
  }

  // Every rank the board gives agrees with its order: the pages' ranks run
  // 1, 2, 3, ..., scores never rise, and each player's own rank and the
  // neighbours around it are the same places.
  std::vector<board::BoardEntry> expectConsistentBoard() {
    const std::vector<board::BoardEntry> all = wholeBoard(7);
    EXPECT_EQ(store().top(1, 0).total, static_cast<std::int64_t>(all.size()));
    for (std::size_t i = 0; i < all.size(); ++i) {
      EXPECT_EQ(all[i].rank, static_cast<std::int64_t>(i + 1));
      if (i > 0) {
        EXPECT_LE(all[i].score, all[i - 1].score) << "at rank " << i + 1;
      }
      const board::Standing s = store().standing(all[i].player);
      EXPECT_EQ(s.rank, all[i].rank) << all[i].player;
      EXPECT_EQ(s.best, all[i].score) << all[i].player;
    }
    for (std::size_t i = 0; i < all.size(); i += 5) {
      const BoardPage around = store().around(all[i].player, 2);
      const std::size_t from = i >= 2 ? i - 2 : 0, to = std::min(all.size(), i + 3);
      EXPECT_EQ(around.entries.size(), to - from) << "around rank " << i + 1;
      for (std::size_t k = from; k < std::min(to, from + around.entries.size()); ++k) {
        EXPECT_EQ(around.entries[k - from].player, all[k].player);
        EXPECT_EQ(around.entries[k - from].rank, all[k].rank);
      }
    }
    return all;
  }

  static std::string hexId(int n) {
    char text[33];
    std::snprintf(text, sizeof text, "%032x", n);
    return text;
  }

  std::filesystem::path folder_;
  support::BoardDatabase db_;
  std::unique_ptr<BoardStore> store_;
  std::atomic<int> made_{0};
};

TEST_P(Ranking, RanksAreTheBoardsOrderWhereverTheGameIdsStand) {
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("random seed " + std::to_string(seed));
  std::mt19937 random(seed);
  std::vector<std::string> players;
  for (int k = 0; k < 40; ++k) players.push_back(addPlayer());
  // Each player's best as the test keeps it: its score, and when it was
  // recorded, which orders a tie.
  std::map<std::string, std::pair<int, int>> bests;
  int recorded = 0;
  // Game ids across the edges of every width of range the counts keep.
  for (const std::int64_t from : {std::int64_t{1}, std::int64_t{4096} * 3 - 2, (std::int64_t{1} << 24) - 3,
                                  (std::int64_t{1} << 36) - 2, (std::int64_t{1} << 37) + 4095,
                                  board::kMaxRankedGameId - 200}) {
    if (from > 1) nextGameIdsFrom(from);
    for (int n = 0; n < 25; ++n) {
      const std::string& p = players[std::uniform_int_distribution<std::size_t>(0, players.size() - 1)(random)];
      std::vector<NewGame> games;
      const int count = std::uniform_int_distribution(1, 3)(random);
      for (int g = 1; g <= count; ++g)
        games.push_back({g, std::uniform_int_distribution(0, 6)(random), std::uniform_int_distribution(0, 5)(random) == 0});
      ASSERT_TRUE(post(p, games));
      for (const NewGame& g : games) {
        ++recorded;
        const auto it = bests.find(p);
        if (!g.flagged && (it == bests.end() || g.score > it->second.first)) bests[p] = {g.score, recorded};
      }
    }
  }
  std::vector<std::pair<std::pair<int, int>, std::string>> expected;
  for (const auto& [p, best] : bests) expected.push_back({{-best.first, best.second}, p});
  std::sort(expected.begin(), expected.end());

  const std::vector<board::BoardEntry> all = expectConsistentBoard();
  ASSERT_EQ(all.size(), expected.size());
  for (std::size_t i = 0; i < all.size(); ++i) {
    EXPECT_EQ(all[i].player, expected[i].second) << "at rank " << i + 1;
    EXPECT_EQ(all[i].score, -expected[i].first.first) << "at rank " << i + 1;
  }
  // A page from an offset is the same slice; a player without a best stands nowhere.
  const BoardPage slice = store().top(5, 10);
  ASSERT_EQ(slice.entries.size(), 5u);
  for (std::size_t k = 0; k < 5; ++k) EXPECT_EQ(slice.entries[k].player, all[10 + k].player);
  const std::string newcomer = addPlayer();
  EXPECT_FALSE(store().standing(newcomer).rank);
  EXPECT_TRUE(store().around(newcomer, 3).entries.empty());
}

// Posts racing on many connections, several of one player's at once: none
// deadlocks or is lost, and the counts still give the board's order.
TEST_P(Ranking, ConcurrentPostsKeepTheCountsRight) {
  std::vector<std::string> players;
  for (int k = 0; k < 6; ++k) players.push_back(addPlayer());
  std::vector<int> best(players.size(), -1);
  std::mutex mutex;
  std::atomic<int> failed{0};
  std::vector<std::thread> posters;
  for (int t = 0; t < 8; ++t)
    posters.emplace_back([&, t] {
      std::mt19937 random(static_cast<unsigned>(t));
      for (int n = 0; n < 30; ++n) {
        const std::size_t who = std::uniform_int_distribution<std::size_t>(0, players.size() - 1)(random);
        const int score = std::uniform_int_distribution(0, 40)(random);
        try {
          if (!post(players[who], {{1, score, false}})) ++failed;
        } catch (const std::exception& e) {
          ADD_FAILURE() << e.what();
          ++failed;
        }
        std::lock_guard lock(mutex);
        best[who] = std::max(best[who], score);
      }
    });
  for (std::thread& t : posters) t.join();
  EXPECT_EQ(failed, 0);
  for (const board::BoardEntry& e : expectConsistentBoard()) {
    const auto at = std::find(players.begin(), players.end(), e.player) - players.begin();
    EXPECT_EQ(e.score, best[static_cast<std::size_t>(at)]);
  }
}

// A board from before the counts: the upgrade fills them from its bests,
// and marks the tickets that hold them.
TEST_P(Ranking, AnUpgradedBoardRanksWhatItHeld) {
  {
    support::RawSql sql(db_);
    const std::string serial =
        sql.postgres() ? "BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY" : "INTEGER PRIMARY KEY AUTOINCREMENT";
    sql.exec("CREATE TABLE schema_migrations (version INTEGER PRIMARY KEY, applied_at BIGINT NOT NULL)");
    for (const std::string& s : board::statementsFor(board::migrations().at(0), serial)) sql.exec(s);
    sql.exec("INSERT INTO schema_migrations VALUES (1, 0)");
    // Three players; b and c tie at 5, b first; a has 9.
    for (const char* p : {"a", "b", "c"}) {
      sql.exec(std::string("INSERT INTO players VALUES ('") + p + "', 'hash-" + p + "', NULL, 0)");
      sql.exec(std::string("INSERT INTO tickets (id, player, seed, platform, issued_at, expires_at, games, accepted) "
                           "VALUES ('t") + p + "', '" + p + "', 1, 'android', 0, 10, 2, 'replay')");
    }
    sql.exec("INSERT INTO games (ticket, game_no, player, score, flagged, recorded_at) VALUES "
             "('tb', 1, 'b', 5, 0, 0), ('ta', 1, 'a', 9, 0, 0), ('tc', 1, 'c', 5, 0, 0), ('tc', 2, 'c', 2, 0, 0), "
             "('ta', 2, 'a', 3, 0, 0), ('tb', 2, 'b', 1, 0, 0)");
    sql.exec("INSERT INTO bests VALUES ('b', 5, 1), ('a', 9, 2), ('c', 5, 3)");
  }
  const std::vector<board::BoardEntry> all = expectConsistentBoard();
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0].player, "a");
  EXPECT_EQ(all[1].player, "b");
  EXPECT_EQ(all[2].player, "c");
  // Every ticket there holds a best, so none of their expired replays is dropped.
  EXPECT_EQ(store().dropStaleReplays(kNow, 100), 0);
  // The upgraded board goes on counting: c overtakes a, and c's old ticket
  // holds a best no more.
  ASSERT_TRUE(post("c", {{1, 12, false}}));
  EXPECT_EQ(store().standing("c").rank, 1);
  EXPECT_EQ(store().standing("b").rank, 3);
  EXPECT_EQ(store().dropStaleReplays(kNow, 100), 1);
  EXPECT_FALSE(store().ticket("tc")->accepted);
}

INSTANTIATE_TEST_SUITE_P(Engines, Ranking, ::testing::Values("sqlite", "postgres"),
                         [](const auto& param) { return param.param; });

}  // namespace
}  // namespace qwel::board_test
