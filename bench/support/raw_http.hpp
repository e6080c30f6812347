// Raw HTTP/1.1 over TCP to a server on loopback, byte for byte as a vandal
// sends it: for the board front's attack tests and its benchmark. Each socket
// can come from its own loopback address (any of 127.0.0.0/8), so that one
// test plays many clients.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qwel::support {

struct RawAnswer {
  int status = 0;
  std::string head;  // the status line and headers, without the blank line
  std::string body;
  // The value of header name (case-insensitive), or "".
  std::string header(std::string_view name) const;
};

class RawSocket {
 public:
  // Connects to 127.0.0.1:port from the address from; ok() says whether it did.
  explicit RawSocket(int port, const std::string& from = "127.0.0.1");
  ~RawSocket();
  RawSocket(RawSocket&& other) noexcept;
  RawSocket& operator=(RawSocket&& other) noexcept;
  RawSocket(const RawSocket&) = delete;
  RawSocket& operator=(const RawSocket&) = delete;

  bool ok() const { return fd_ >= 0; }
  // Writes all of bytes; false once the peer has closed or reset the connection.
  bool write(std::string_view bytes);
  // Sends FIN: the request is all there is, the answer may still come.
  void shutdownWrite();
  // One answer: its head and its Content-Length body; nothing when the peer
  // closes first or timeout passes.
  std::optional<RawAnswer> readAnswer(std::chrono::milliseconds timeout);
  // Whether the peer ends the connection (FIN or reset) within timeout;
  // what it sends meanwhile is dropped.
  bool closedWithin(std::chrono::milliseconds timeout);

 private:
  int fd_ = -1;
  std::string pending_;  // read past the last answer
};

// A GET of path with a Host header (HTTP/1.1: the connection stays open).
std::string rawGet(const std::string& path, const std::string& extraHeaders = "");

// The milliseconds of count GETs of path by one honest client: a fresh
// connection for each, or all on one kept-alive connection. A request that
// gets no answer within timeout counts as taking timeout.
std::vector<double> honestLatencies(int port, const std::string& path, int count, bool keepAlive,
                                    const std::string& from = "127.0.0.1",
                                    std::chrono::milliseconds timeout = std::chrono::seconds(30));

// The p-th percentile (0..100) of values, nearest rank; 0 for none.
double percentile(std::vector<double> values, double p);

// The resident and peak resident memory of a process, in KiB (/proc).
struct Resident {
  long currentKiB = 0, peakKiB = 0;
};
Resident residentOf(int pid);

}  // namespace qwel::support
