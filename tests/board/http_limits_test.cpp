// The HTTP layer's own rules, the same for every engine (tested on SQLite):
// rate limits, CORS, body and header limits, JSON errors for what the
// routes do not take.
#include <gtest/gtest.h>

#include "board_client.hpp"
#include "support/local_board.hpp"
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

}  // namespace
}  // namespace qwel::board_test
