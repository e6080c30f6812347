// The HTTP layer's own rules, the same for every engine (tested on SQLite):
// rate limits, CORS, body and header limits, JSON errors for what the
// routes do not take, the board's pages read from cursor to cursor.
#include <gtest/gtest.h>

#include "board_client.hpp"
#include "support/local_board.hpp"
#include "support/played_replay.hpp"
#include "test_folder.hpp"

namespace qwel::board_test {
namespace {

class BoardHttp : public ::testing::Test {
 protected:
  void start(board::HttpConfig http) {
    folder_ = test_support::freshTestFolder("qwel-board-http");
    board::ServiceConfig service;
    service.assets = QWEL_TEST_ASSET_DIR;
    board_ = std::make_unique<support::LocalBoard>(support::BoardDatabase{folder_ / "board.sqlite", ""}, service, http);
    client_ = std::make_unique<BoardClient>(board_->port());
  }
  void TearDown() override {
    board_.reset();
    std::filesystem::remove_all(folder_);
  }
  std::filesystem::path folder_;
  std::unique_ptr<support::LocalBoard> board_;
  std::unique_ptr<BoardClient> client_;
};

TEST_F(BoardHttp, RateLimitsByAddressByPlayerAndForRegistrations) {
  board::HttpConfig http;
  http.addressPerMinute = 0;
  http.registrationsPerHour = 2;
  http.playerPerMinute = 3;
  start(http);
  BoardClient& c = *client_;
  const auto p = c.registerPlayer();
  (void)c.registerPlayer();
  const Answer third = c.send("POST", "/v1/players", "{}");
  EXPECT_EQ(third.status, 429);
  EXPECT_EQ(third.body["error"], "rate_limited");
  EXPECT_GE(std::stoi("0" + third.header("Retry-After")), 1);

  for (int k = 0; k < 3; ++k) EXPECT_EQ(c.ticket(p).id.size(), 32u) << k;
  EXPECT_EQ(c.send("POST", "/v1/tickets", R"({"platform": "ios"})", p.token).status, 429);
  EXPECT_EQ(c.send("GET", "/v1/board/top").status, 200) << "reads are limited by address only";
}

// Tickets farmed by players on one address: each player, and the address
// they share, gets its hour's worth.
TEST_F(BoardHttp, TicketsAreIssuedWithinAnHoursShareByPlayerAndByAddress) {
  board::HttpConfig http;
  http.addressPerMinute = http.registrationsPerHour = http.playerPerMinute = 0;
  http.ticketsPerPlayerHour = 3;
  http.ticketsPerAddressHour = 5;
  http.behindProxy = true;
  start(http);
  BoardClient& c = *client_;
  auto ticket = [&](const BoardClient::Player& p, const char* address) {
    return c.send("POST", "/v1/tickets", R"({"platform": "android"})", p.token, {{"X-Real-IP", address}});
  };
  const auto ada = c.registerPlayer(), bea = c.registerPlayer(), cy = c.registerPlayer();
  for (int k = 0; k < 3; ++k) EXPECT_EQ(ticket(ada, "203.0.113.1").status, 201) << k;
  const Answer fourth = ticket(ada, "203.0.113.1");
  EXPECT_EQ(fourth.status, 429);
  EXPECT_EQ(fourth.body["message"], "too many tickets for this player");
  EXPECT_GE(std::stoi("0" + fourth.header("Retry-After")), 1);
  EXPECT_EQ(ticket(bea, "203.0.113.1").status, 201);
  EXPECT_EQ(ticket(bea, "203.0.113.1").status, 201);
  const Answer sixth = ticket(bea, "203.0.113.1");
  EXPECT_EQ(sixth.status, 429);
  EXPECT_EQ(sixth.body["message"], "too many tickets for this address");
  EXPECT_EQ(ticket(cy, "203.0.113.2").status, 201) << "another address has its own share";
}

TEST_F(BoardHttp, RateLimitsEveryRequestOfAnAddress) {
  board::HttpConfig http;
  http.addressPerMinute = 5;
  start(http);
  int refused = 0;
  for (int k = 0; k < 8; ++k) refused += client_->send("GET", "/v1/board/top").status == 429;
  EXPECT_EQ(refused, 3);
  // Not behind a proxy: a client's own X-Real-IP does not buy it a new bucket.
  EXPECT_EQ(client_->send("GET", "/v1/board/top", "", "", {{"X-Real-IP", "203.0.113.9"}}).status, 429);
}

TEST_F(BoardHttp, BehindAProxyEachPlayersAddressHasItsOwnLimit) {
  board::HttpConfig http;
  http.addressPerMinute = 2;
  http.behindProxy = true;
  start(http);
  auto from = [&](const char* address) {
    return client_->send("GET", "/v1/board/top", "", "", {{"X-Real-IP", address}}).status;
  };
  EXPECT_EQ(from("203.0.113.1"), 200);
  EXPECT_EQ(from("203.0.113.1"), 200);
  EXPECT_EQ(from("203.0.113.1"), 429);
  EXPECT_EQ(from("203.0.113.2"), 200);
}

TEST_F(BoardHttp, CorsOnlyForConfiguredOrigins) {
  board::HttpConfig http;
  http.origins = {"https://qwel.example"};
  start(http);
  BoardClient& c = *client_;
  const Answer ours = c.send("GET", "/v1/board/top", "", "", {{"Origin", "https://qwel.example"}});
  EXPECT_EQ(ours.header("Access-Control-Allow-Origin"), "https://qwel.example");
  const Answer theirs = c.send("GET", "/v1/board/top", "", "", {{"Origin", "https://evil.example"}});
  EXPECT_EQ(theirs.status, 200);
  EXPECT_FALSE(theirs.headers.count("Access-Control-Allow-Origin"));

  httplib::Client raw("127.0.0.1", board_->port());
  const auto preflight = raw.Options("/v1/tickets", {{"Origin", "https://qwel.example"},
                                                     {"Access-Control-Request-Method", "POST"}});
  ASSERT_TRUE(preflight);
  EXPECT_EQ(preflight->status, 204);
  EXPECT_NE(preflight->get_header_value("Access-Control-Allow-Headers").find("Authorization"), std::string::npos);
  const auto foreign = raw.Options("/v1/tickets", {{"Origin", "https://evil.example"}});
  ASSERT_TRUE(foreign);
  EXPECT_FALSE(foreign->has_header("Access-Control-Allow-Methods"));
}

TEST_F(BoardHttp, EveryRefusalIsAJsonError) {
  start({});
  BoardClient& c = *client_;
  const auto p = c.registerPlayer();
  expectRefusals({
      {"no such path", c.send("GET", "/v1/nothing"), 404, "not_found"},
      {"outside /v1", c.send("GET", "/"), 404, "not_found"},
      {"another method", c.send("DELETE", "/v1/board/top"), 405, "method_not_allowed"},
      {"not JSON", c.send("POST", "/v1/tickets", "{platform", p.token), 400, "bad_json"},
      {"a JSON list", c.send("POST", "/v1/tickets", "[1]", p.token), 400, "bad_json"},
      {"a large JSON body", c.send("PUT", "/v1/players/me/name", std::string(5000, ' ') + "{}", p.token), 413,
       "too_large"},
      {"a body past the payload limit", c.send("POST", "/v1/players", std::string(2 << 20, ' ')), 413, "too_large"},
      {"a compressed body", c.send("POST", "/v1/players", "{}", "", {{"Content-Encoding", "gzip"}}), 415,
       "bad_request"},
      {"a header past 8 KiB", c.send("GET", "/v1/board/top", "", "", {{"X-Long", std::string(9000, 'x')}}), 431,
       "too_large"},
      {"a bad limit", c.send("GET", "/v1/board/top?limit=ten"), 400, "bad_request"},
      {"a malformed token", c.send("GET", "/v1/players/me", "", "not-a-token"), 401, "unauthorized"},
  });
  EXPECT_EQ(c.send("GET", "/v1/board/top").status, 200);
}

// A new player whose one game scored potions.
BoardClient::Player playerScoring(BoardClient& c, int potions) {
  const auto p = c.registerPlayer();
  const auto t = c.ticket(p);
  EXPECT_EQ(c.postReplay(p, t.id, support::playedReplay(QWEL_TEST_ASSET_DIR, t.seed, "android", {{potions}})).status,
            200);
  return p;
}

board::HttpConfig noLimits() {
  board::HttpConfig h;
  h.addressPerMinute = h.registrationsPerHour = h.playerPerMinute = h.readsPerMinute = 0;
  return h;
}

TEST_F(BoardHttp, DeepPagesAreReadOnFromTheCursorEachPageGives) {
  start(noLimits());
  BoardClient& c = *client_;
  std::vector<std::string> order;  // best first; the two 4s in the order they were recorded
  for (const int potions : {2, 4, 6, 4, 1}) order.push_back(playerScoring(c, potions).id);
  order = {order[2], order[1], order[3], order[0], order[4]};

  const Answer first = c.send("GET", "/v1/board/top?limit=2");
  ASSERT_EQ(first.status, 200) << first.body;
  std::vector<std::string> seen;
  nlohmann::json page = first.body;
  for (int rank = 1;;) {
    for (const nlohmann::json& e : page["entries"]) {
      EXPECT_EQ(e["rank"], rank++);
      seen.push_back(e["player"]);
    }
    EXPECT_EQ(page["total"], 5);
    if (page["next"].is_null()) break;
    const Answer next = c.send("GET", "/v1/board/top?limit=2&after=" + page["next"].get<std::string>());
    ASSERT_EQ(next.status, 200) << next.body;
    page = next.body;
  }
  EXPECT_EQ(seen, order);
  // Offsets near the top read the same places.
  EXPECT_EQ(c.send("GET", "/v1/board/top?limit=1&offset=3").body["entries"][0]["player"], order[3]);
  EXPECT_EQ(c.send("GET", "/v1/board/top?offset=1000").body["entries"], nlohmann::json::array());
  // A cursor at the last place the ordering key holds: the board after it is empty.
  const Answer last = c.send("GET", "/v1/board/top?after=0.17592186044415");
  EXPECT_EQ(last.status, 200) << last.body;
  EXPECT_EQ(last.body["entries"], nlohmann::json::array());
  expectRefusals({
      {"an offset past the cap", c.send("GET", "/v1/board/top?offset=1001"), 400, "bad_request"},
      {"a cursor that is no page's", c.send("GET", "/v1/board/top?after=4"), 400, "bad_request"},
      {"a cursor past the ordering key", c.send("GET", "/v1/board/top?after=1.17592186044416"), 400, "bad_request"},
      {"a cursor and an offset", c.send("GET", "/v1/board/top?after=4.2&offset=1"), 400, "bad_request"},
  });
}

TEST_F(BoardHttp, ReadsAreLimitedByAddressAndByPlayer) {
  board::HttpConfig http = noLimits();
  http.readsPerMinute = 3;
  http.behindProxy = true;
  start(http);
  BoardClient& c = *client_;
  auto from = [&](const std::string& address, const std::string& path, const std::string& token = "") {
    return c.send("GET", path, "", token, {{"X-Real-IP", address}});
  };
  for (int k = 0; k < 3; ++k) EXPECT_EQ(from("203.0.113.1", "/v1/board/top").status, 200) << k;
  const Answer limited = from("203.0.113.1", "/v1/board/around/" + std::string(32, 'a'));
  EXPECT_EQ(limited.status, 429);
  EXPECT_EQ(limited.body["error"], "rate_limited");
  EXPECT_GE(std::stoi("0" + limited.header("Retry-After")), 1);
  EXPECT_EQ(from("203.0.113.2", "/v1/board/top").status, 200) << "another address has its own reads";
  // A player who moves from address to address still has one bucket.
  const auto p = c.registerPlayer();
  for (int k = 0; k < 3; ++k) EXPECT_EQ(from("198.51.100." + std::to_string(k), "/v1/players/me", p.token).status, 200);
  EXPECT_EQ(from("198.51.100.9", "/v1/players/me", p.token).status, 429);
  // Writes are not reads.
  EXPECT_EQ(c.send("POST", "/v1/tickets", R"({"platform": "ios"})", p.token, {{"X-Real-IP", "203.0.113.1"}}).status,
            201);
}

}  // namespace
}  // namespace qwel::board_test
