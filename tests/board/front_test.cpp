// The board's front under the attacks of a handful of sockets, byte for byte
// on loopback (SQLite): trickled heads and idle connections beside an honest
// client, per-address caps, bodies announced or streamed past their limit,
// request-smuggling forms, header floods, kept-alive answers, half-closed
// requests, slow work and a full queue, and what the operator sees of it.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "board/metrics_endpoint.hpp"
#include "support/front_attacks.hpp"
#include "support/local_board.hpp"
#include "test_folder.hpp"

namespace qwel::board_test {
namespace {

using namespace std::chrono_literals;
using support::RawSocket;

class BoardFront : public ::testing::Test {
 protected:
  void start(board::FrontConfig front, board::HttpConfig http = {}, int workers = 4) {
    folder_ = test_support::freshTestFolder("qwel-board-front");
    service_.assets = QWEL_TEST_ASSET_DIR;
    http.addressPerMinute = http.registrationsPerHour = http.playerPerMinute = 0;
    board_ = std::make_unique<support::LocalBoard>(support::BoardDatabase{folder_ / "board.sqlite", ""}, service_,
                                                   http, workers, front);
  }
  void TearDown() override {
    board_.reset();
    std::filesystem::remove_all(folder_);
  }
  int port() const { return board_->port(); }
  std::uint64_t limits(board::Limit l) const { return board_->metrics().limitCount(l); }

  board::ServiceConfig service_;
  std::filesystem::path folder_;
  std::unique_ptr<support::LocalBoard> board_;
};

std::string post(const std::string& path, const std::string& headers, const std::string& body) {
  return "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers + "\r\n" + body;
}

const std::string kReplayPath = "/v1/tickets/00000000000000000000000000000000/replay";

TEST_F(BoardFront, SlowAndIdleSocketsNeitherHoldUpAnHonestClientNorStay) {
  board::FrontConfig front;
  front.headDeadline = 3s;
  front.idleSeconds = 1;
  start(front);
  const auto addresses = support::loopbackAddresses(10);
  support::Slowloris slow(port(), 100, addresses, 200ms);
  support::IdleSockets idle(port(), 100, addresses, "/v1/board/top");
  EXPECT_EQ(idle.answered(), 100);
  const auto ms = support::honestLatencies(port(), "/v1/board/top", 100, false);
  EXPECT_LT(support::percentile(ms, 99), 100.0) << "p50 " << support::percentile(ms, 50);
  // Then the idle ones are closed once silent, the trickling heads at their deadline.
  EXPECT_EQ(idle.endedWithin(3s), 100);
  const auto until = std::chrono::steady_clock::now() + 5s;
  while (slow.ended() < 100 && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(50ms);
  EXPECT_EQ(slow.ended(), 100);
  EXPECT_EQ(limits(board::Limit::HeadDeadline), 100u);
}

TEST_F(BoardFront, AnAddressHoldsItsCapOfConnectionsAndNoMore) {
  board::FrontConfig front;
  front.perAddressConnections = 4;
  start(front);
  std::vector<RawSocket> held;
  for (int k = 0; k < 4; ++k) held.emplace_back(port(), "127.0.0.2");
  for (RawSocket& s : held) ASSERT_TRUE(s.write(support::rawGet("/v1/board/top")) && s.readAnswer(5s));
  RawSocket fifth(port(), "127.0.0.2");
  fifth.write(support::rawGet("/v1/board/top"));
  EXPECT_FALSE(fifth.readAnswer(2s)) << "a fifth connection from one address is refused";
  RawSocket other(port(), "127.0.0.3");
  ASSERT_TRUE(other.write(support::rawGet("/v1/board/top")));
  const auto a = other.readAnswer(5s);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->status, 200);
  EXPECT_EQ(limits(board::Limit::AddressConnections), 1u);
  held.clear();
  std::this_thread::sleep_for(300ms);  // the server sees them go
  EXPECT_TRUE(support::exchange(port(), support::rawGet("/v1/board/top"), "127.0.0.2").answer);
}

TEST_F(BoardFront, BehindAProxyItsLoopbackConnectionsAreNotCapped) {
  board::FrontConfig front;
  front.perAddressConnections = 2;
  board::HttpConfig http;
  http.behindProxy = true;
  start(front, http);
  std::vector<RawSocket> proxied;
  for (int k = 0; k < 6; ++k) {
    proxied.emplace_back(port(), "127.0.0.1");
    ASSERT_TRUE(proxied.back().write(support::rawGet("/v1/board/top", "X-Real-IP: 203.0.113.7\r\n")));
    EXPECT_TRUE(proxied.back().readAnswer(5s)) << k;
  }
}

TEST_F(BoardFront, BodiesPastTheirLimitAreRefusedAtOnceAndNeverKept) {
  board::HttpConfig http;
  http.origins = {"https://qwel.example"};
  start({}, http);
  // Announced: answered from the head alone, CORS and all.
  const support::Timed announced = support::announceBody(port(), kReplayPath, 100'000'000);
  ASSERT_TRUE(announced.answer);
  EXPECT_EQ(announced.answer->status, 413);
  EXPECT_NE(announced.answer->body.find("\"too_large\""), std::string::npos);
  EXPECT_LT(announced.ms, 100.0);
  const auto corsed = support::exchange(
      port(), post("/v1/players", "Origin: https://qwel.example\r\nContent-Length: 5000\r\n", std::string(5000, ' ')));
  ASSERT_TRUE(corsed.answer);
  EXPECT_EQ(corsed.answer->status, 413) << "JSON routes take 4 KiB";
  EXPECT_EQ(corsed.answer->header("Access-Control-Allow-Origin"), "https://qwel.example");
  // A body a little over its limit is read and dropped first: the client
  // sending it whole reads its 413 on a connection still open.
  RawSocket whole(port());
  ASSERT_TRUE(whole.write(post(kReplayPath, "Content-Length: 2200000\r\n", std::string(2'200'000, '#')) +
                          support::rawGet("/v1/board/top")));
  const auto dropped = whole.readAnswer(5s), next = whole.readAnswer(5s);
  ASSERT_TRUE(dropped && next);
  EXPECT_EQ(dropped->status, 413);
  EXPECT_EQ(next->status, 200);

  // Streamed: four 300 MB chunked uploads at once, cut at the route's limit.
  const long before = support::residentOf(getpid()).currentKiB;
  std::vector<support::Timed> streamed(4);
  std::vector<std::thread> uploads;
  for (std::size_t k = 0; k < streamed.size(); ++k)
    uploads.emplace_back([&, k] {
      streamed[k] = support::streamChunked(port(), kReplayPath, 300u << 20, "127.0.0." + std::to_string(k + 2));
    });
  for (std::thread& t : uploads) t.join();
  const long after = support::residentOf(getpid()).currentKiB;
  for (const support::Timed& t : streamed) {
    EXPECT_LT(t.sent, 16u << 20) << "the server stops reading soon after 1 MiB";
    if (t.answer) {
      EXPECT_EQ(t.answer->status, 413);
    }
  }
  EXPECT_LT(after - before, 64 * 1024) << "KiB kept after the uploads";
  EXPECT_EQ(limits(board::Limit::BodyTooLarge), 7u);

  // A chunked body within its limit is read as any other.
  const auto chunked = support::exchange(port(), post("/v1/players", "Transfer-Encoding: chunked\r\n", "2\r\n{}\r\n0\r\n\r\n"));
  ASSERT_TRUE(chunked.answer);
  EXPECT_EQ(chunked.answer->status, 201) << chunked.answer->body;
}

TEST_F(BoardFront, RequestSmugglingFormsAreRefused) {
  std::atomic<int> registrations{0};  // a registration reads the clock once
  service_.now = [&] {
    ++registrations;
    return std::int64_t{1'800'000'000};
  };
  start({});
  const std::vector<std::pair<const char*, std::string>> forms{
      {"two equal lengths", post("/v1/players", "Content-Length: 2\r\nContent-Length: 2\r\n", "{}")},
      {"two lengths", post("/v1/players", "Content-Length: 2\r\nContent-Length: 40\r\n", "{}")},
      {"a length and chunked", post("/v1/players", "Content-Length: 2\r\nTransfer-Encoding: chunked\r\n", "{}")},
      {"chunked and a length", post("/v1/players", "Transfer-Encoding: chunked\r\nContent-Length: 7\r\n",
                                    "2\r\n{}\r\n0\r\n\r\n")},
      {"chunked twice", post("/v1/players", "Transfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n",
                             "2\r\n{}\r\n0\r\n\r\n")},
      {"another coding", post("/v1/players", "Transfer-Encoding: gzip, chunked\r\n", "2\r\n{}\r\n0\r\n\r\n")},
      {"a look-alike coding", post("/v1/players", "Transfer-Encoding: xchunked\r\n", "2\r\n{}\r\n0\r\n\r\n")},
      {"a signed length", post("/v1/players", "Content-Length: +2\r\n", "{}")},
      {"a spaced name", post("/v1/players", "Content-Length : 2\r\n", "{}")},
      {"chunked on HTTP/1.0",
       "POST /v1/players HTTP/1.0\r\nTransfer-Encoding: chunked\r\n\r\n2\r\n{}\r\n0\r\n\r\n"},
  };
  for (const auto& [what, request] : forms) {
    RawSocket s(port());
    ASSERT_TRUE(s.write(request + support::rawGet("/v1/board/top"))) << what;
    const auto a = s.readAnswer(5s);
    ASSERT_TRUE(a) << what;
    EXPECT_EQ(a->status, 400) << what << ": " << a->body;
    EXPECT_TRUE(s.closedWithin(2s)) << what << ": nothing after it is read as a request";
  }
  EXPECT_GE(limits(board::Limit::Smuggling), 8u);
  EXPECT_EQ(registrations, 0) << "no request was carried out";
}

TEST_F(BoardFront, HeaderFloodsAreRefusedFromTheirFirstKilobytes) {
  start({});
  std::string many;
  for (int k = 0; k < 10'000; ++k) many += "X-H" + std::to_string(k) + ": v\r\n";
  std::string sixtyFive;
  for (int k = 0; k < 65; ++k) sixtyFive += "X-H" + std::to_string(k) + ": v\r\n";
  const std::vector<std::pair<const char*, support::Timed>> floods{
      {"10,000 headers", support::exchange(port(), support::rawGet("/v1/board/top", many))},
      {"65 headers", support::exchange(port(), support::rawGet("/v1/board/top", sixtyFive))},
      {"a header of 9,000 bytes",
       support::exchange(port(), support::rawGet("/v1/board/top", "X-Long: " + std::string(9000, 'x') + "\r\n"))},
      {"2,000,000 header lines", support::streamHeaderLines(port(), 2'000'000)},
  };
  for (const auto& [what, t] : floods) {
    ASSERT_TRUE(t.answer) << what;
    EXPECT_EQ(t.answer->status, 431) << what;
    EXPECT_LT(t.ms, 1000.0) << what;
  }
  EXPECT_LT(floods.back().second.sent, 1u << 20) << "bytes taken of 2,000,000 lines";
  const auto fine = support::exchange(port(), support::rawGet("/v1/board/top", "X-Long: " + std::string(8000, 'x') + "\r\n"));
  ASSERT_TRUE(fine.answer);
  EXPECT_EQ(fine.answer->status, 200);
}

TEST_F(BoardFront, KeptAliveAnswersComeWithoutTheAckDelay) {
  start({});
  const auto ms = support::honestLatencies(port(), "/v1/board/top", 50, true);
  // Nagle's algorithm against a delayed ACK would hold each answer ~40 ms.
  EXPECT_LT(support::percentile(ms, 50), 20.0);
}

TEST_F(BoardFront, AHalfClosedRequestIsAnswered) {
  start({});
  RawSocket s(port());
  ASSERT_TRUE(s.write(post("/v1/players", "Content-Length: 2\r\n", "{}")));
  s.shutdownWrite();
  const auto a = s.readAnswer(5s);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->status, 201);
  EXPECT_NE(a->body.find("\"token\""), std::string::npos) << "the player it made is the client's";
}

TEST_F(BoardFront, SlowWorkOutlivesTheIdleLimitAndAFullQueueIsRefused) {
  std::atomic<int> slow{0};
  service_.now = [&] {
    if (slow.load()) std::this_thread::sleep_for(std::chrono::milliseconds(slow.load()));
    return std::int64_t{1'800'000'000};
  };
  board::FrontConfig front;
  front.idleSeconds = 1;
  front.queueLimit = 1;
  start(front, {}, 1);
  slow = 2500;
  std::vector<support::Timed> answers(3);
  std::vector<std::thread> clients;
  for (std::size_t k = 0; k < answers.size(); ++k) {
    clients.emplace_back([&, k] {
      answers[k] = support::exchange(port(), post("/v1/players", "Content-Length: 2\r\n", "{}"),
                                     "127.0.0." + std::to_string(k + 2));
    });
    std::this_thread::sleep_for(200ms);
  }
  for (std::thread& t : clients) t.join();
  std::vector<int> statuses;
  for (const support::Timed& t : answers) statuses.push_back(t.answer ? t.answer->status : 0);
  // One worked on, one waiting, the third told to come back.
  EXPECT_EQ(statuses, (std::vector<int>{201, 201, 503}));
  ASSERT_TRUE(answers[2].answer);
  EXPECT_EQ(answers[2].answer->header("Retry-After"), "1");
  EXPECT_EQ(limits(board::Limit::Busy), 1u);
}

TEST_F(BoardFront, TheMetricsPortCountsRefusalsAndLimits) {
  start({});
  board::MetricsEndpoint endpoint(board_->metrics(), "127.0.0.1", 0);
  (void)support::exchange(port(), post("/v1/players", "Content-Length: 2\r\nContent-Length: 2\r\n", "{}"));
  (void)support::exchange(port(), support::rawGet("/v1/players/me", "Authorization: Bearer " + std::string(64, 'a') + "\r\n"));
  const auto page = support::exchange(endpoint.port(), support::rawGet("/metrics"));
  ASSERT_TRUE(page.answer);
  EXPECT_EQ(page.answer->status, 200);
  const std::string& text = page.answer->body;
  for (const char* line : {"qwel_board_limits_total{limit=\"smuggling\"} 1",
                           "qwel_board_refusals_total{status=\"401\",error=\"unauthorized\"} 1",
                           "qwel_board_refusals_total{status=\"400\",error=\"bad_request\"} 1",
                           "qwel_board_answers_total{status=\"401\"} 1", "qwel_board_connections "})
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  const auto other = support::exchange(endpoint.port(), support::rawGet("/v1/board/top"));
  ASSERT_TRUE(other.answer);
  EXPECT_EQ(other.answer->status, 404) << "the metrics port serves nothing else";
}

TEST(FrontMetrics, LogsOneStructuredLineAndSumsUpAFlood) {
  std::vector<std::string> lines;
  board::FrontMetrics m([&](const std::string& line) { lines.push_back(line); });
  m.answered(200, "", "GET", "/v1/board/top", "192.0.2.1");
  m.answered(422, "bad_name", "PUT", "/v1/players/me/name", "192.0.2.1");
  m.answered(404, "not_found", "GET", "/v1/a b\"\n", "192.0.2.1");
  ASSERT_EQ(lines.size(), 2u) << "answers that are no refusal are counted, not logged";
  EXPECT_EQ(lines[0],
            "qwel-board: event=refused status=422 error=bad_name method=PUT path=/v1/players/me/name address=192.0.2.1");
  EXPECT_NE(lines[1].find(R"(path="/v1/a b\"\x0a")"), std::string::npos) << lines[1];
  lines.clear();
  for (int k = 0; k < 500; ++k) m.limited(board::Limit::HeadDeadline, "192.0.2.2");
  EXPECT_EQ(m.limitCount(board::Limit::HeadDeadline), 500u);
  EXPECT_LT(lines.size(), 50u) << "a flood is not written out line by line";
  std::this_thread::sleep_for(1100ms);
  m.limited(board::Limit::HeadDeadline, "192.0.2.2");
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines.back().find("dropped_before=" + std::to_string(500 - (lines.size() - 1))), std::string::npos)
      << lines.back();
}

}  // namespace
}  // namespace qwel::board_test
