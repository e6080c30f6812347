#include "support/front_attacks.hpp"

namespace qwel::support {

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Streams pieces made by next() until it gives "" or the server stops
// taking them, then reads its answer.
template <typename Next>
Timed streamed(int port, const std::string& head, const std::string& from, Next next) {
  Timed t;
  const Clock::time_point start = Clock::now();
  RawSocket s(port, from);
  if (!s.ok() || !s.write(head)) {
    t.ms = msSince(start);
    return t;
  }
  t.sent = head.size();
  for (std::string piece = next(); !piece.empty(); piece = next()) {
    if (!s.write(piece)) break;
    t.sent += piece.size();
  }
  t.answer = s.readAnswer(std::chrono::seconds(30));
  t.ms = msSince(start);
  return t;
}

}  // namespace

std::vector<std::string> loopbackAddresses(int count, int first) {
  std::vector<std::string> all;
  for (int k = 0; k < count; ++k) {
    const int n = first + k;
    all.push_back("127.0." + std::to_string(n / 250) + "." + std::to_string(n % 250 + 1));
  }
  return all;
}

Slowloris::Slowloris(int port, int sockets, const std::vector<std::string>& addresses,
                     std::chrono::milliseconds every) {
  for (int k = 0; k < sockets; ++k) {
    RawSocket s(port, addresses[static_cast<std::size_t>(k) % addresses.size()]);
    if (!s.ok() || !s.write("GET /v1/board/top HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ")) ++ended_;
    else sockets_.push_back(std::move(s));
  }
  thread_ = std::thread([this, every] {
    std::vector<bool> alive(sockets_.size(), true);
    while (!stop_) {
      for (std::size_t k = 0; k < sockets_.size(); ++k)
        if (alive[k] && !sockets_[k].write("a")) {
          alive[k] = false;
          ++ended_;
        }
      for (auto waited = std::chrono::milliseconds(0); waited < every && !stop_; waited += std::chrono::milliseconds(20))
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
}

Slowloris::~Slowloris() {
  stop_ = true;
  thread_.join();
}

IdleSockets::IdleSockets(int port, int sockets, const std::vector<std::string>& addresses, const std::string& path) {
  // All ask at once, as kept-alive browsers do, and all are read within a
  // few seconds; a front with a thread per connection answers only its
  // threads' worth meanwhile.
  for (int k = 0; k < sockets; ++k) {
    RawSocket s(port, addresses[static_cast<std::size_t>(k) % addresses.size()]);
    if (s.ok()) s.write(rawGet(path));
    sockets_.push_back(std::move(s));
  }
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(3);
  for (RawSocket& s : sockets_) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    answered_ += s.readAnswer(std::max(left, std::chrono::milliseconds(1))).has_value();
  }
}

int IdleSockets::endedWithin(std::chrono::milliseconds timeout) {
  const Clock::time_point deadline = Clock::now() + timeout;
  int ended = 0;
  for (RawSocket& s : sockets_) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    ended += s.closedWithin(std::max(left, std::chrono::milliseconds(0)));
  }
  return ended;
}

Timed announceBody(int port, const std::string& path, std::size_t bytes, const std::string& from) {
  return streamed(port,
                  "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: text/plain\r\nContent-Length: " +
                      std::to_string(bytes) + "\r\n\r\n",
                  from, [] { return std::string(); });
}

Timed streamChunked(int port, const std::string& path, std::size_t bytes, const std::string& from) {
  static const std::string chunk = "10000\r\n" + std::string(0x10000, 'w') + "\r\n";
  std::size_t left = bytes;
  return streamed(port,
                  "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: text/plain\r\n"
                                   "Transfer-Encoding: chunked\r\n\r\n",
                  from, [&]() -> std::string {
                    if (left < 0x10000) return "";
                    left -= 0x10000;
                    return chunk;
                  });
}

Timed streamHeaderLines(int port, std::size_t lines, const std::string& from) {
  std::size_t made = 0;
  return streamed(port, "GET /v1/board/top HTTP/1.1\r\nHost: 127.0.0.1\r\n", from, [&]() -> std::string {
    if (made >= lines) return made++ == lines ? "\r\n" : "";
    std::string piece;
    for (int k = 0; k < 4096 && made < lines; ++k, ++made) piece += "X-Pad-" + std::to_string(made % 1000) + ": a\r\n";
    return piece;
  });
}

Timed exchange(int port, const std::string& request, const std::string& from) {
  return streamed(port, request, from, [] { return std::string(); });
}

}  // namespace qwel::support
