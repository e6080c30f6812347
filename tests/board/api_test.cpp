// The board's HTTP API end to end, on a real SQLite file and on a real
// PostgreSQL server that the test starts itself: every case runs on both.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "board_client.hpp"
#include "support/local_board.hpp"
#include "support/played_replay.hpp"
#include "support/postgres_server.hpp"
#include "board/postgres_connection.hpp"
#include "board/sqlite_connection.hpp"
#include "services/game_config.hpp"
#include "test_folder.hpp"

namespace qwel::board_test {
namespace {

using nlohmann::json;
const std::string kAssets = QWEL_TEST_ASSET_DIR;

// The default platform matches the tickets that c.ticket() hands out; a test that asks for an
// "ios" ticket must pass "ios" here too, or the post is refused with wrong_platform.
std::string replayFor(std::uint32_t seed, const std::vector<support::PlayedGame>& games, double timingMs = 7,
                      const std::string& platform = "android") {
  return support::playedReplay(kAssets, seed, platform, games, timingMs);
}

class BoardApi : public ::testing::TestWithParam<std::string> {
 protected:
  static void TearDownTestSuite() { postgres_.reset(); }

  void SetUp() override {
    config_.assets = kAssets;
    config_.now = [this] { return clock_.load(); };
    // A never-ending replay stops at its first cap: game time, or this.
    config_.verify.maxCpu = std::chrono::seconds(3);
    // The test's clock stands still while its games are played: a day of
    // slack (the ticket's age has a test of its own).
    config_.clockSlackSeconds = 24 * 3600;
    start();
  }

  // May be called again within a case to restart the board: conninfo_ and folder_ are filled only
  // the first time, so the new board opens the same database with its stored rows. The old board
  // is dropped first, before anything else touches that database.
  void start(board::HttpConfig http = noLimits()) {
    board_.reset();
    support::BoardDatabase db;
    if (GetParam() == "postgres") {
      // Started on first use, so a run of the sqlite cases alone needs no PostgreSQL. Later cases
      // reuse the server and only ask for a fresh database on it.
      if (!postgres_) {
        std::string why;
        postgres_ = support::PostgresServer::start(why);
        ASSERT_TRUE(postgres_) << why;
      }
      if (conninfo_.empty()) conninfo_ = support::freshPostgresDatabase(postgres_->conninfo(), "board_test");
      db.conninfo = conninfo_;
    } else {
      if (folder_.empty()) folder_ = test_support::freshTestFolder("qwel-board-api");
      db.sqliteFile = folder_ / "board.sqlite";
    }
    board_ = std::make_unique<support::LocalBoard>(db, config_, http);
    client_ = std::make_unique<BoardClient>(board_->port());
  }

  void TearDown() override {
    // The board goes first because it works on the SQLite file inside the folder about to be
    // removed.
    board_.reset();
    if (!folder_.empty()) std::filesystem::remove_all(folder_);
  }

  static board::HttpConfig noLimits() {
    board::HttpConfig h;
    // Zero lifts a limit rather than forbidding every request: the cases register several players
    // in quick succession from one loopback address.
    h.addressPerMinute = h.registrationsPerHour = h.playerPerMinute = 0;
    return h;
  }

  json top() { return client_->send("GET", "/v1/board/top?limit=100").body; }
  // A post after whatever wait an earlier refusal set has passed: the test's
  // clock moves on an hour first.
  Answer postLater(const BoardClient::Player& p, const std::string& ticket, const std::string& replay) {
    clock_ += board::kPenaltyMostSeconds;
    return client_->postReplay(p, ticket, replay);
  }

  static inline std::unique_ptr<support::PostgresServer> postgres_;
  std::string conninfo_;
  std::filesystem::path folder_;
  // 2027-01-15T08:00:00Z, which fixes the expiry dates that the cases compare as text. Atomic, so
  // a case can move it while the board reads it from another thread.
  std::atomic<std::int64_t> clock_{1'800'000'000};
  board::ServiceConfig config_;
  std::unique_ptr<support::LocalBoard> board_;
  std::unique_ptr<BoardClient> client_;
};

TEST_P(BoardApi, RegisterNameTicketSubmitAndTheBoard) {
  BoardClient& c = *client_;
  const auto ada = c.registerPlayer();
  const auto bea = c.registerPlayer();
  ASSERT_EQ(ada.id.size(), 32u);
  ASSERT_EQ(ada.token.size(), 64u);
  EXPECT_NE(ada.token, bea.token);

  Answer named = c.send("PUT", "/v1/players/me/name", R"({"name": "  Ada "})", ada.token);
  EXPECT_EQ(named.status, 200);
  EXPECT_EQ(named.body["name"], "Ada");
  EXPECT_EQ(c.send("PUT", "/v1/players/me/name", R"({"name": "a\u202eb"})", ada.token).body["error"], "bad_name");
  EXPECT_EQ(c.send("PUT", "/v1/players/me/name", R"({"name": 5})", ada.token).status, 400);

  const Answer issued = c.send("POST", "/v1/tickets", R"({"platform": "ios"})", ada.token);
  ASSERT_EQ(issued.status, 201);
  EXPECT_EQ(issued.body["platform"], "ios");
  EXPECT_GE(issued.body["seed"].get<std::int64_t>(), 1);
  EXPECT_EQ(issued.body["expires_at"], "2027-01-22T08:00:00Z");  // 7 days after the test's clock
  EXPECT_EQ(c.send("POST", "/v1/tickets", R"({"platform": "windows"})", ada.token).status, 400);
  EXPECT_EQ(c.send("POST", "/v1/tickets", R"({"platform": "ios"})").status, 401);

  // Ada: a session of two games, posted after each; Bea: one game of 15.
  const std::uint32_t seed = issued.body["seed"];
  const std::string ticket = issued.body["ticket"];
  const Answer first = c.postReplay(ada, ticket, replayFor(seed, {{4}}, 7, "ios"));
  ASSERT_EQ(first.status, 200) << first.body;
  EXPECT_EQ(first.body["games"], json::parse(R"([{"game": 1, "score": 4, "flagged": false}])"));
  EXPECT_EQ(first.body["best"], 4);
  EXPECT_EQ(first.body["rank"], 1);
  const Answer second = c.postReplay(ada, ticket, replayFor(seed, {{4}, {6}}, 7, "ios"));
  EXPECT_EQ(second.body["games"], json::parse(R"([{"game": 2, "score": 6, "flagged": false}])"));
  EXPECT_EQ(second.body["best"], 6);

  const auto beaTicket = c.ticket(bea);
  const Answer beas = c.postReplay(
      bea, beaTicket.id, support::playedReplay(kAssets, beaTicket.seed, "android", {{15}}, support::personsTiming(25, 1)));
  EXPECT_EQ(beas.body["rank"], 1);
  EXPECT_EQ(beas.body["achievements"], json::array({gameConfig().playGamesAchievements[0]}));

  const json board = top();
  EXPECT_EQ(board["total"], 2);
  EXPECT_EQ(board["entries"], json::parse(R"([{"rank": 1, "player": ")" + bea.id +
                                          R"(", "name": null, "score": 15}, {"rank": 2, "player": ")" + ada.id +
                                          R"(", "name": "Ada", "score": 6}])"));
  const json around = c.send("GET", "/v1/board/around/" + ada.id + "?span=0").body;
  EXPECT_EQ(around["entries"].size(), 1u);
  EXPECT_EQ(around["entries"][0]["rank"], 2);
  EXPECT_EQ(c.send("GET", "/v1/board/around/" + ada.id).body["entries"].size(), 2u);
  EXPECT_EQ(c.send("GET", "/v1/board/around/" + std::string(32, 'a')).status, 404);
  EXPECT_EQ(c.send("GET", "/v1/board/top?limit=101").status, 400);
  EXPECT_EQ(c.send("GET", "/v1/board/top?limit=1&offset=1").body["entries"][0]["player"], ada.id);

  const json me = c.send("GET", "/v1/players/me", "", ada.token).body;
  EXPECT_EQ(me["best"], 6);
  EXPECT_EQ(me["rank"], 2);
  EXPECT_EQ(me["name"], "Ada");
  EXPECT_EQ(me["achievements"], json::array());
  EXPECT_EQ(c.send("GET", "/v1/players/" + bea.id + "/achievements").body["achievements"].size(), 1u);
  EXPECT_EQ(c.send("GET", "/v1/players/me", "", std::string(64, '0')).status, 401);
}

TEST_P(BoardApi, TheScoreIsWhatTheReplayProvesNeverWhatTheClientClaims) {
  BoardClient& c = *client_;
  const auto p = c.registerPlayer();
  const auto t = c.ticket(p);
  // A replay proving 3, sent with a claim of 300 every way a client might.
  std::string replay = replayFor(t.seed, {{3}});
  // Goes in as a line of its own ahead of the seed line, and the replay must still be accepted. If
  // the text held no "seed", insert would throw at npos instead of quietly testing nothing.
  replay.insert(replay.find("seed"), "# score 300\n");
  const Answer a = c.send("POST", "/v1/tickets/" + t.id + "/replay?score=300", replay, p.token,
                          {{"X-Score", "300"}});
  ASSERT_EQ(a.status, 200) << a.body;
  EXPECT_EQ(a.body["games"][0]["score"], 3);
  EXPECT_EQ(top()["entries"][0]["score"], 3);
}

TEST_P(BoardApi, ImplausibleGamesAreKeptUnderReviewUntilAReviewerDecides) {
  BoardClient& c = *client_;
  const auto p = c.registerPlayer();
  auto bot = [&](int potions) {
    const auto t = c.ticket(p);
    return c.postReplay(p, t.id, "seed " + std::to_string(t.seed) + "\nplatform android\nwin " +
                                     std::to_string(potions) + "\nmiss\n");
  };
  const Answer a = bot(12);
  EXPECT_EQ(a.body["games"], json::parse(R"([{"game": 1, "score": 12, "flagged": true}])"));
  EXPECT_EQ(a.body["best"], nullptr);
  EXPECT_EQ(a.body["under_review"], json::array({12}));
  EXPECT_EQ(bot(15).body["under_review"], json::array({15, 12}));
  EXPECT_EQ(top()["total"], 0);
  EXPECT_EQ(c.send("GET", "/v1/board/flagged").body["total"], 2);

  // The reviewer's decisions: the 15 cleared onto the board, the 12 kept off.
  std::vector<board::GameUnderReview> waiting = board_->store().underReview(10);
  ASSERT_EQ(waiting.size(), 2u);
  EXPECT_EQ(waiting[0].score, 15);
  EXPECT_EQ(waiting[0].player, p.id);
  EXPECT_NE(waiting[0].reasons.find("tighter than any person's"), std::string::npos) << waiting[0].reasons;
  EXPECT_TRUE(board_->store().decideReview(waiting[0].id, true));
  EXPECT_TRUE(board_->store().decideReview(waiting[1].id, false));
  EXPECT_FALSE(board_->store().decideReview(waiting[1].id, true)) << "a decision is taken once";
  EXPECT_TRUE(board_->store().underReview(10).empty());
  const json me = c.send("GET", "/v1/players/me", "", p.token).body;
  EXPECT_EQ(me["best"], 15);
  EXPECT_EQ(me["rank"], 1);
  EXPECT_EQ(me["under_review"], json::array());
  EXPECT_EQ(top()["entries"][0]["score"], 15);
  EXPECT_EQ(c.send("GET", "/v1/board/flagged").body["entries"][0]["score"], 12);
}

TEST_P(BoardApi, EachGameOfATicketIsRecordedOnce) {
  BoardClient& c = *client_;
  const auto p = c.registerPlayer();
  const auto t = c.ticket(p);
  // Both replays use the ticket's seed and the same first game, so the second continues the first
  // instead of contradicting it.
  const std::string one = replayFor(t.seed, {{2}});
  const std::string two = replayFor(t.seed, {{2}, {5}});
  ASSERT_EQ(c.postReplay(p, t.id, one).status, 200);
  // A retry after a lost answer, and an older copy after a newer one.
  EXPECT_EQ(c.postReplay(p, t.id, one).body["games"], json::array());
  EXPECT_EQ(c.postReplay(p, t.id, two).body["games"].size(), 1u);
  const Answer old = c.postReplay(p, t.id, one);
  EXPECT_EQ(old.status, 200);
  EXPECT_EQ(old.body["games"], json::array());
  EXPECT_EQ(old.body["best"], 5);
  // A session that ends during a game closes its ticket.
  const std::string closing = replayFor(t.seed, {{2}, {5}, {1, false}});
  EXPECT_EQ(c.postReplay(p, t.id, closing).body["games"][0]["game"], 3);
  EXPECT_EQ(c.postReplay(p, t.id, closing).body["games"], json::array());
  const Answer more = c.postReplay(p, t.id, replayFor(t.seed, {{2}, {5}, {1}}));
  EXPECT_EQ(more.status, 410);
  EXPECT_EQ(more.body["error"], "ticket_closed");
  EXPECT_EQ(top()["entries"][0]["score"], 5);
}

// The bytes two replays share, up to the end of a line.
std::size_t sharedLines(const std::string& a, const std::string& b) {
  std::size_t n = 0;
  while (n < a.size() && n < b.size() && a[n] == b[n]) ++n;
  while (n > 0 && a[n - 1] != '\n') --n;
  return n;
}

// A session posted game by game, each post carrying on the accepted replay
// with its new lines only; the board plays each input once, and records
// what the whole session played at once proves.
TEST_P(BoardApi, ASessionIsPostedAndPlayedGameByGame) {
  BoardClient& c = *client_;
  const auto p = c.registerPlayer();
  const auto t = c.ticket(p);
  const std::uint64_t before = board_->service().inputsPlayed();
  std::vector<support::PlayedGame> games;
  std::string acknowledged;
  std::int64_t revision = 0;
  json recorded = json::array();
  for (const int potions : {3, 0, 5, 2, 4}) {
    games.push_back({potions});
    const std::string replay = replayFor(t.seed, games);
    const std::size_t from = sharedLines(acknowledged, replay);
    const Answer a = revision == 0 ? c.postReplay(p, t.id, replay)
                                   : c.postReplay(p, t.id, replay.substr(from),
                                                  "?revision=" + std::to_string(revision) + "&from=" + std::to_string(from));
    ASSERT_EQ(a.status, 200) << a.body;
    ASSERT_EQ(a.body["games"].size(), 1u) << a.body;
    EXPECT_EQ(a.body["games"][0]["score"], potions);
    EXPECT_EQ(a.body["revision"], revision + 1);
    recorded.push_back(a.body["games"][0]);
    acknowledged = replay;
    revision = a.body["revision"];
  }
  const board::ReplayText whole = board::readReplay(acknowledged, 1 << 20);
  EXPECT_EQ(board_->service().inputsPlayed() - before, whole.inputs.size()) << "each input played once";
  const board::Verification v = board::verifyReplay(whole, kAssets, {});
  ASSERT_EQ(v.games.size(), recorded.size());
  for (std::size_t k = 0; k < v.games.size(); ++k) EXPECT_EQ(recorded[k]["score"], v.games[k].score) << k;
  EXPECT_EQ(top()["entries"][0]["score"], 5);

  // A continuation of another revision, or from inside a line, is turned
  // away: the client posts the whole replay instead.
  games.push_back({1});
  const std::string next = replayFor(t.seed, games);
  const std::size_t from = sharedLines(acknowledged, next);
  auto carryOn = [&](std::int64_t r, std::size_t k) {
    return client_->postReplay(p, t.id, next.substr(k), "?revision=" + std::to_string(r) + "&from=" + std::to_string(k));
  };
  expectRefusals({
      {"an older revision", carryOn(revision - 1, from), 409, "replay_conflict"},
      {"from inside a line", carryOn(revision, from - 3), 409, "replay_conflict"},
      {"from past the end", carryOn(revision, acknowledged.size() + 1), 409, "replay_conflict"},
      {"a revision alone", c.postReplay(p, t.id, next, "?revision=1"), 400, "bad_request"},
  });
  // A server that has not kept the session (restarted, or another one)
  // plays it whole, to the same end.
  config_.keptSessions = 0;
  start();
  const Answer sixth = carryOn(revision, from);
  ASSERT_EQ(sixth.status, 200) << sixth.body;
  EXPECT_EQ(sixth.body["games"], json::parse(R"([{"game": 6, "score": 1, "flagged": false}])"));
  EXPECT_EQ(board_->service().inputsPlayed(), board::readReplay(next, 1 << 20).inputs.size());
}

TEST_P(BoardApi, RefusesForeignSeedsTicketsAndReplays) {
  BoardClient& c = *client_;
  const auto p = c.registerPlayer();
  const auto other = c.registerPlayer();
  const auto t = c.ticket(p);
  const std::string good = replayFor(t.seed, {{3}});
  expectRefusals({
      {"another seed", postLater(p, t.id, replayFor(t.seed + 1, {{3}})), 422, "wrong_seed"},
      {"another platform", postLater(p, t.id, replayFor(t.seed, {{3}}, 7, "ios")), 422, "wrong_platform"},
      {"another player's ticket", c.postReplay(other, t.id, good), 403, "not_your_ticket"},
      {"no token", c.send("POST", "/v1/tickets/" + t.id + "/replay", good), 401, "unauthorized"},
      {"no such ticket", postLater(p, std::string(32, 'b'), good), 404, "not_found"},
  });
  ASSERT_EQ(postLater(p, t.id, good).body["games"][0]["game"], 1) << "a refused post stored something";
  // Reused with another session on the same seed.
  const Answer reused = c.postReplay(p, t.id, replayFor(t.seed, {{1}}));
  EXPECT_EQ(reused.status, 409);
  EXPECT_EQ(reused.body["error"], "replay_conflict");
  // Expired: a week and a second later.
  const auto late = c.ticket(p);
  clock_ += 7 * 24 * 3600 + 1;
  const Answer expired = c.postReplay(p, late.id, replayFor(late.seed, {{2}}));
  EXPECT_EQ(expired.status, 410);
  EXPECT_EQ(expired.body["error"], "ticket_expired");
  EXPECT_EQ(top()["entries"][0]["score"], 3);
}

// A session cannot have played longer than its ticket has existed (a slack
// for clocks aside), nor hold more inputs than that time can.
TEST_P(BoardApi, AGameFasterThanItsTicketsAgeIsRefused) {
  config_.clockSlackSeconds = board::kClockSlackSeconds;
  start();
  BoardClient& c = *client_;
  const auto p = c.registerPlayer();
  const auto t = c.ticket(p);
  const std::string settings = "seed " + std::to_string(t.seed) + "\nplatform android\n";
  // 300 potions take about 15 minutes of game time.
  const std::string game = settings + "wait 1000\nwin 300\nmiss\n";
  std::string crowded = settings;
  for (int k = 0; k < 400; ++k) crowded += "tilt 0.1\n";
  clock_ += 10;
  // Each on a ticket of a player of its own (a refusal slows its player's next post).
  auto another = [&](const std::string& body) {
    const auto q = c.registerPlayer();
    const auto u = c.ticket(q);
    std::string text = body;
    text.replace(text.find(std::to_string(t.seed)), std::to_string(t.seed).size(), std::to_string(u.seed));
    return c.postReplay(q, u.id, text);
  };
  expectRefusals({
      {"300 potions 10 s after the ticket", c.postReplay(p, t.id, game), 422, "over_ticket_age"},
      {"waits past the ticket's age", another(settings + "wait 80000\n"), 422, "over_ticket_age"},
      {"400 inputs in no time", another(crowded), 422, "too_many_inputs"},
  });
  EXPECT_EQ(top()["total"], 0);
  // Once that much time has passed, the same game is taken.
  clock_ += 20 * 60;
  const Answer later = c.postReplay(p, t.id, game);
  ASSERT_EQ(later.status, 200) << later.body;
  EXPECT_EQ(later.body["games"][0]["score"], 300);
}

// A replay made to cost verification time, sent again and again: each
// refusal makes its player wait twice as long before the next post.
TEST_P(BoardApi, APlayersPostsAfterARefusalAreSlowed) {
  BoardClient& c = *client_;
  const auto p = c.registerPlayer(), other = c.registerPlayer();
  const auto t = c.ticket(p), u = c.ticket(other);
  const std::string bad = "seed " + std::to_string(t.seed) + "\nplatform android\nwait 5000\nclick nosuchthing\n";
  auto retryAfter = [](const Answer& a) { return a.status == 429 ? std::stoi("0" + a.header("Retry-After")) : -1; };
  EXPECT_EQ(c.postReplay(p, t.id, bad).body["error"], "replay_failed");
  EXPECT_EQ(retryAfter(c.postReplay(p, t.id, bad)), 2);
  clock_ += 2;
  EXPECT_EQ(c.postReplay(p, t.id, bad).status, 422);
  EXPECT_EQ(retryAfter(c.postReplay(p, t.id, replayFor(t.seed, {{2}}))), 4) << "the wait doubles, whatever comes";
  EXPECT_EQ(c.postReplay(other, u.id, replayFor(u.seed, {{2}})).status, 200) << "other players do not wait";
  clock_ += 4;
  EXPECT_EQ(c.postReplay(p, t.id, replayFor(t.seed, {{2}})).status, 200);
  // An accepted post forgets the refusals.
  const auto v = c.ticket(p);
  EXPECT_EQ(c.postReplay(p, v.id, bad).status, 422);
  EXPECT_EQ(retryAfter(c.postReplay(p, v.id, bad)), 2);
}

TEST_P(BoardApi, BadReplaysStoreNothingAndLeaveTheServerUnharmed) {
  BoardClient& c = *client_;
  const auto p = c.registerPlayer();
  const auto t = c.ticket(p);
  const std::string good = replayFor(t.seed, {{3}});
  const std::string settings = "seed " + std::to_string(t.seed) + "\nplatform android\n";
  std::string binary(4096, '\0');
  for (std::size_t i = 0; i < binary.size(); ++i) binary[i] = static_cast<char>(i * 131 + 7);
  struct Case {
    const char* what;
    std::string body;
    int status;
    const char* code;
  };
  const std::vector<Case> cases{
      {"malformed", settings + "press the glass\n", 422, "bad_replay"},
      // Cut inside a line, as a write cut short leaves it (a cut at a line's
      // end is a shorter session, which proves what it holds).
      {"truncated", good.substr(0, good.rfind('\n', good.size() - 2) + 3), 422, "bad_replay"},
      {"binary", binary, 422, "bad_replay"},
      {"oversized", settings + std::string(2 << 20, '#') + "\n", 413, "too_large"},
      {"never-ending", settings + "win 100000\n", 422, "over_"},
      {"empty", "", 422, "bad_replay"},
  };
  for (const Case& k : cases) {
    const Answer a = postLater(p, t.id, k.body);
    EXPECT_EQ(a.status, k.status) << k.what;
    EXPECT_EQ(a.body.value("error", "").rfind(k.code, 0), 0u) << k.what << ": " << a.body;
  }
  const std::optional<board::TicketRow> row = board_->store().ticket(t.id);
  ASSERT_TRUE(row);
  EXPECT_FALSE(row->accepted);
  EXPECT_EQ(row->games, 0);
  EXPECT_EQ(top()["total"], 0);
  // Still serving, and the ticket still takes its first game.
  EXPECT_EQ(postLater(p, t.id, good).body["games"][0]["game"], 1);
}

TEST_P(BoardApi, ConcurrentPlayersOnLoopbackAllLand) {
  constexpr int kClients = 6, kEach = 3;
  std::atomic<int> landed{0};
  std::vector<std::thread> clients;
  for (int k = 0; k < kClients; ++k)
    clients.emplace_back([&, k] {
      // Each thread has its own client and player, so the threads share only the board and the
      // atomic counter.
      BoardClient c(board_->port());
      const auto p = c.registerPlayer();
      for (int n = 0; n < kEach; ++n) {
        const auto t = c.ticket(p);
        // Player k scores k, k + 1 and k + 2, so the scores of different players overlap while
        // each player's best is k + 2.
        if (c.postReplay(p, t.id, replayFor(t.seed, {{k + n}})).status == 200) ++landed;
      }
    });
  for (std::thread& t : clients) t.join();
  EXPECT_EQ(landed, kClients * kEach);
  const json board = top();
  EXPECT_EQ(board["total"], kClients);
  // One row per player, holding the best of three games: the last player, k = 5, reaches 5 + 2 = 7
  // at the top.
  EXPECT_EQ(board["entries"][0]["score"], kClients - 1 + kEach - 1);
}

// Several servers starting at once on one database: each migration applied
// once, and what was stored still there.
TEST_P(BoardApi, MigrationsRunOnceWhenServersStartTogether) {
  // Registered before the migrations run, so that there is a stored row for them to lose.
  const auto p = client_->registerPlayer();
  std::vector<std::thread> servers;
  std::atomic<int> failed{0};
  for (int k = 0; k < 4; ++k)
    servers.emplace_back([&] {
      // An exception leaving a thread's function would end the whole test program, so it is caught
      // here and reported as a failure.
      try {
        if (GetParam() == "postgres") board::migratePostgres(conninfo_);
        else board::migrateSqlite(folder_ / "board.sqlite");
      } catch (const std::exception& e) {
        ADD_FAILURE() << e.what();
        ++failed;
      }
    });
  for (std::thread& t : servers) t.join();
  EXPECT_EQ(failed, 0);
  // Restarts the board on the same database and replaces client_; the token from before must still
  // be known there, or the answer would be 401.
  start();
  EXPECT_EQ(client_->send("GET", "/v1/players/me", "", p.token).status, 200);
}

// The engine's name becomes the end of each case's name, so it may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Engines, BoardApi, ::testing::Values("sqlite", "postgres"),
                         [](const auto& param) { return param.param; });

}  // namespace
}  // namespace qwel::board_test
