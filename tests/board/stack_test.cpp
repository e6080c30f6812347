// The board scaled out as it is deployed: two qwel-board processes on one
// PostgreSQL database behind nginx, all started by the test. Every answer
// comes from the shared database whichever process serves it, the players'
// addresses reach the rate limits through the proxy (and a client cannot
// forge its own), what the proxy answers itself is JSON, and a process that
// dies leaves the reads served.
#include <gtest/gtest.h>

#include "board_client.hpp"
#include "support/board_stack.hpp"
#include "support/local_board.hpp"
#include "support/played_replay.hpp"
#include "support/postgres_server.hpp"
#include "test_folder.hpp"

namespace qwel::board_test {
namespace {

TEST(BoardStack, TwoBoardsBehindNginxServeOneDatabase) {
  const std::filesystem::path folder = test_support::freshTestFolder("qwel-board-stack");
  std::string why;
  const auto postgres = support::PostgresServer::start(why);
  ASSERT_TRUE(postgres) << why;
  support::BoardStackConfig config;
  config.boardBinary = QWEL_BOARD_BINARY;
  config.folder = folder;
  config.conninfo = support::freshPostgresDatabase(postgres->conninfo(), "stack");
  config.processes = 2;
  config.threads = 2;
  config.boardArgs = {"--address-rate", "3", "--register-rate", "0", "--player-rate", "0", "--read-rate", "0"};
  support::BoardStack stack(config);
  BoardClient proxy(stack.port());

  // Through the proxy, one address: a player, a ticket and a verified game.
  const auto p = proxy.registerPlayer();
  ASSERT_EQ(p.token.size(), 64u);
  const auto t = proxy.ticket(p);
  ASSERT_EQ(t.id.size(), 32u);
  const Answer posted = proxy.postReplay(p, t.id, support::playedReplay(QWEL_TEST_ASSET_DIR, t.seed, "android", {{4}}));
  ASSERT_EQ(posted.status, 200) << posted.body;
  EXPECT_EQ(posted.body["games"][0]["score"], 4);
  // Each process knows what the other recorded: they share the database.
  // (Asked straight, as a proxy of another address would, so that these
  // reads use no allowance of the test's own address.)
  for (const int port : stack.boardPorts()) {
    const Answer me = BoardClient(port).send("GET", "/v1/players/me", "", p.token, {{"X-Real-IP", "198.51.100.7"}});
    EXPECT_EQ(me.status, 200) << "board on port " << port;
    EXPECT_EQ(me.body.value("best", -1), 4) << "board on port " << port;
  }
  // Each process allows this address 3 requests, and the three above came
  // through the proxy from it: at most 3 more pass, wherever the proxy sends
  // them, unless a forged X-Real-IP bought a new allowance.
  int refused = 0;
  for (int k = 0; k < 6; ++k)
    refused += proxy.send("GET", "/v1/board/top", "", "", {{"X-Real-IP", "203.0.113." + std::to_string(k)}}).status == 429;
  EXPECT_GE(refused, 3) << "a forged address was believed";

  // What nginx answers itself is the board's kind of answer.
  support::BoardStackConfig open = config;
  open.boardArgs = {"--address-rate", "0"};
  open.folder = folder / "open";
  support::BoardStack second(open);
  BoardClient c(second.port());
  const Answer huge = c.postReplay(p, t.id, std::string(2 << 20, '#'));
  EXPECT_EQ(huge.status, 413);
  EXPECT_EQ(huge.body["error"], "too_large");
  // A process gone: the reads go to the other one.
  second.board(0).stop(SIGKILL, std::chrono::seconds(5));
  for (int k = 0; k < 4; ++k) EXPECT_EQ(c.send("GET", "/v1/board/top").status, 200) << k;
  second.board(1).stop(SIGKILL, std::chrono::seconds(5));
  const Answer none = c.send("GET", "/v1/board/top");
  EXPECT_EQ(none.status, 503);
  EXPECT_EQ(none.body["error"], "unavailable");
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace qwel::board_test
