// The attacks a handful of sockets makes on an HTTP front, for the board
// front's tests and its benchmark: trickled headers (slowloris), idle
// kept-alive connections, bodies announced or streamed far past any limit,
// floods of header lines.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/raw_http.hpp"

namespace qwel::support {

// count loopback addresses from 127.0.0.first on.
std::vector<std::string> loopbackAddresses(int count, int first = 2);

// sockets connections spread over addresses, each sending a request line
// and then one header byte every `every`, until destroyed.
class Slowloris {
 public:
  Slowloris(int port, int sockets, const std::vector<std::string>& addresses, std::chrono::milliseconds every);
  ~Slowloris();
  // The connections the server has ended (or never took).
  int ended() const { return ended_.load(); }

 private:
  std::vector<RawSocket> sockets_;
  std::atomic<bool> stop_{false};
  std::atomic<int> ended_{0};
  std::thread thread_;
};

// sockets connections spread over addresses, each asking one GET of path,
// reading its answer and then keeping the connection open and silent.
class IdleSockets {
 public:
  IdleSockets(int port, int sockets, const std::vector<std::string>& addresses, const std::string& path);
  // How many got an answer to their one request.
  int answered() const { return answered_; }
  // How many the server has ended within timeout (checked one by one).
  int endedWithin(std::chrono::milliseconds timeout);

 private:
  std::vector<RawSocket> sockets_;
  int answered_ = 0;
};

// What came back for a request, and how long it took from its first byte.
struct Timed {
  std::optional<RawAnswer> answer;
  double ms = 0;
  std::size_t sent = 0;  // bytes the server took before it answered or closed
};

// A POST to path announcing `bytes` of body in its Content-Length and
// sending none of it.
Timed announceBody(int port, const std::string& path, std::size_t bytes, const std::string& from = "127.0.0.1");
// A chunked POST to path streaming up to `bytes` of body in 64 KiB chunks
// as fast as the server takes them.
Timed streamChunked(int port, const std::string& path, std::size_t bytes, const std::string& from = "127.0.0.1");
// A GET whose head carries `lines` short header lines (about 13 bytes each).
Timed streamHeaderLines(int port, std::size_t lines, const std::string& from = "127.0.0.1");
// Sends request whole and reads one answer.
Timed exchange(int port, const std::string& request, const std::string& from = "127.0.0.1");

}  // namespace qwel::support
