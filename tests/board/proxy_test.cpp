// The deployment behind a reverse proxy, as docs/board-operations.md gives
// it: the qwel-board binary with --behind-proxy behind Debian's nginx, which
// the test starts itself. The players' own addresses reach the rate limits,
// and the proxy's many connections are not taken for one greedy client.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <thread>

#include "support/board_process.hpp"
#include "support/child_process.hpp"
#include "support/front_attacks.hpp"
#include "test_folder.hpp"

namespace qwel::board_test {
namespace {

using namespace std::chrono_literals;

int freePort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof a;
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size);
  close(fd);
  return ntohs(a.sin_port);
}

TEST(BoardBehindProxy, ThePlayersAddressesReachTheLimitsThroughNginx) {
  const std::filesystem::path folder = test_support::freshTestFolder("qwel-board-proxy");
  support::BoardProcess board(QWEL_BOARD_BINARY,
                              {"--data-dir", (folder / "data").string(), "--assets", QWEL_TEST_ASSET_DIR,
                               "--behind-proxy", "--address-rate", "3", "--address-connections", "2"},
                              folder / "board.log");
  const int port = freePort();
  std::filesystem::create_directories(folder / "nginx");
  std::ofstream(folder / "nginx" / "nginx.conf")
      << "daemon off;\nmaster_process off;\npid " << (folder / "nginx" / "nginx.pid").string()
      << ";\nerror_log stderr;\nevents { worker_connections 256; }\n"
         "http {\n  access_log off;\n"
         "  client_body_temp_path " << (folder / "nginx").string() << ";\n"
         "  proxy_temp_path " << (folder / "nginx").string() << ";\n"
         "  upstream board { server 127.0.0.1:" << board.port() << "; keepalive 8; }\n"
         "  server {\n    listen 127.0.0.1:" << port << ";\n"
         "    client_max_body_size 1m;\n    client_header_timeout 10s;\n    client_body_timeout 30s;\n"
         "    location /v1/ {\n      proxy_pass http://board;\n      proxy_http_version 1.1;\n"
         "      proxy_set_header Connection \"\";\n      proxy_set_header X-Real-IP $remote_addr;\n"
         "      proxy_read_timeout 30s;\n    }\n  }\n}\n";
  support::ChildLaunch launch;
  launch.argv = {"nginx", "-e", "stderr", "-p", (folder / "nginx").string(), "-c",
                 (folder / "nginx" / "nginx.conf").string()};
  launch.stderrFile = (folder / "nginx.err").string();
  std::string why;
  auto nginx = support::ChildProcess::start(launch, why);
  ASSERT_TRUE(nginx) << why;
  bool up = false;
  for (int k = 0; k < 100 && !up; ++k) {
    up = support::RawSocket(port).ok();
    if (!up) std::this_thread::sleep_for(50ms);
  }
  ASSERT_TRUE(up) << "nginx did not start";

  auto status = [&](const std::string& from) {
    const support::Timed t = support::exchange(port, support::rawGet("/v1/board/top"), from);
    return t.answer ? t.answer->status : 0;
  };
  // Five players at once: more of the proxy's connections than one address may hold.
  std::vector<int> first(5);
  std::vector<std::thread> players;
  for (std::size_t k = 0; k < first.size(); ++k)
    players.emplace_back([&, k] { first[k] = status("127.0.1." + std::to_string(k + 1)); });
  for (std::thread& t : players) t.join();
  EXPECT_EQ(first, std::vector<int>(5, 200));
  EXPECT_EQ(status("127.0.1.1"), 200);
  EXPECT_EQ(status("127.0.1.1"), 200);
  EXPECT_EQ(status("127.0.1.1"), 429) << "the fourth request of one player's address";
  EXPECT_EQ(status("127.0.1.2"), 200) << "another player's address has its own limit";
  const support::Timed large = support::announceBody(port, "/v1/players", 100'000'000, "127.0.1.3");
  ASSERT_TRUE(large.answer);
  EXPECT_EQ(large.answer->status, 413);
  nginx->stop(SIGTERM, 5s);
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace qwel::board_test
