// The board's front, fed raw bytes over a real loopback connection that the
// client half-closes after them, as HTTP lets it. Whatever the bytes, what
// comes back is a run of well-formed HTTP/1.1 answers and then the end of
// the connection, and every request carried out is answered: each player a
// registration made is in an answer, with its token.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>

#include "board/http_front.hpp"
#include "board/sqlite_connection.hpp"
#include "fuzz_support.hpp"

namespace {

using namespace qwel::board;

// Removed at exit, while the board below is still open (its file with it).
qwel::fuzz::Scratch scratch;

struct Board {
  std::atomic<int> registrations{0};
  std::unique_ptr<BoardStore> store;
  std::unique_ptr<BoardService> service;
  std::unique_ptr<HttpApi> api;
  FrontMetrics metrics{[](const std::string&) {}};
  std::unique_ptr<HttpFront> front;

  Board() {
    const std::filesystem::path file = scratch.dir() / "board.sqlite";
    migrateSqlite(file);
    store = std::make_unique<BoardStore>([file] { return openSqlite(file); });
    ServiceConfig config;
    config.assets = QWEL_FUZZ_ASSET_DIR;
    // A registration reads the clock once; nothing else does without a token.
    config.now = [this] {
      ++registrations;
      return std::int64_t{1'800'000'000};
    };
    service = std::make_unique<BoardService>(*store, config);
    HttpConfig http;
    http.addressPerMinute = http.registrationsPerHour = http.playerPerMinute = 0;
    http.origins = {"https://qwel.example"};
    api = std::make_unique<HttpApi>(*service, http);
    FrontConfig f;
    f.host = "127.0.0.1";
    f.port = 0;
    f.workers = 2;
    f.headDeadline = std::chrono::milliseconds(500);
    f.bodyDeadline = std::chrono::milliseconds(500);
    f.idleSeconds = 1;
    front = std::make_unique<HttpFront>(*api, metrics, f);
  }
};

// Kept to the end of the process, its workers with it: stopped at exit,
// they would outlive the crypto library's clean-up of their thread state.
Board& board() {
  static Board* const b = new Board;
  return *b;
}

// Everything the server sends until it ends the connection (at most 5 s).
std::string exchange(int port, std::string_view request, bool& ended) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  qwel::fuzz::check(fd >= 0, "cannot make a socket");
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<std::uint16_t>(port));
  inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
  qwel::fuzz::check(connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0, "the front took no connection");
  while (!request.empty()) {
    const ssize_t n = send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    if (n <= 0) break;  // the front has refused the rest
    request.remove_prefix(static_cast<std::size_t>(n));
  }
  shutdown(fd, SHUT_WR);
  std::string got;
  ended = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    char buffer[65536];
    const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) {
      ended = true;
      break;
    }
    got.append(buffer, static_cast<std::size_t>(n));
  }
  close(fd);
  return got;
}

// The number of answers in got that carry a token; checks that got is a run
// of whole answers.
int tokensIn(std::string_view got) {
  int tokens = 0;
  while (!got.empty()) {
    const std::size_t headEnd = got.find("\r\n\r\n");
    qwel::fuzz::check(headEnd != std::string_view::npos, "an answer cut inside its head");
    const std::string_view head = got.substr(0, headEnd);
    qwel::fuzz::check(head.substr(0, 9) == "HTTP/1.1 " && head.size() >= 12, "an answer without a status line");
    std::size_t length = 0;
    const std::size_t at = head.find("\r\nContent-Length: ");
    if (at != std::string_view::npos) length = std::strtoul(std::string(head.substr(at + 18, 20)).c_str(), nullptr, 10);
    else qwel::fuzz::check(head.substr(9, 3) == "204" || head.substr(9, 1) == "1", "an answer without a length");
    qwel::fuzz::check(got.size() >= headEnd + 4 + length, "an answer cut inside its body");
    const std::string_view body = got.substr(headEnd + 4, length);
    if (head.substr(9, 3) == "201" && body.find("\"token\"") != std::string_view::npos) ++tokens;
    got.remove_prefix(headEnd + 4 + length);
  }
  return tokens;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Board& b = board();
  const int before = b.registrations.load();
  bool ended = false;
  const std::string got = exchange(b.front->port(), qwel::fuzz::textOf(data, size), ended);
  qwel::fuzz::check(ended, "a half-closed connection was kept open");
  const int tokens = tokensIn(got);
  // Every worker is done with this connection's requests once it has ended.
  const int registered = b.registrations.load() - before;
  qwel::fuzz::check(registered == tokens, "a registration carried out was not answered");
  return 0;
}
