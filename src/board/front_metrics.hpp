// What an operator watches: every refusal and every limit met, counted and
// logged as one structured line (key=value; never a token, a body or an
// Authorization header), and the counters and gauges as the text of a
// Prometheus /metrics page.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>

namespace qwel::board {

// The limits the front enforces, as they are counted and logged.
enum class Limit {
  HeadDeadline,        // the request's head was not in within its time
  BodyDeadline,        // its body was not in within its time
  AddressConnections,  // one address had its connections' worth open
  Connections,         // the server had its connections' worth open
  HeadTooLarge,        // too many header lines, or one too long
  BodyTooLarge,        // a body past its route's limit (announced or streamed)
  Smuggling,           // conflicting or duplicate length headers, an unknown Transfer-Encoding
  Busy,                // every worker busy and the queue full
};
const char* limitName(Limit limit);

class FrontMetrics {
 public:
  // Where log lines go (standard error unless replaced, for the tests).
  using Sink = std::function<void(const std::string& line)>;
  explicit FrontMetrics(Sink sink = {});

  // An answer sent: counted by status; a refusal (4xx, 5xx) also by its
  // error code, and logged.
  void answered(int status, const std::string& error, const std::string& method, const std::string& path,
                const std::string& address);
  // A limit met (the connection refused, cut or answered), counted and logged.
  void limited(Limit limit, const std::string& address);

  // Gauges the front keeps up to date.
  std::atomic<std::int64_t> connections{0};
  std::function<std::int64_t()> waiting, busy;

  // The counters and gauges in Prometheus's text format.
  std::string text() const;
  std::uint64_t limitCount(Limit limit) const;

 private:
  // Writes line unless this kind of line has had its share this second; the
  // next line written says how many were dropped.
  void log(const std::string& kind, const std::string& line);

  Sink sink_;
  mutable std::mutex mutex_;
  std::map<int, std::uint64_t> answers_;
  std::map<std::pair<int, std::string>, std::uint64_t> refusals_;
  std::map<Limit, std::uint64_t> limits_;
  struct Throttle {
    std::chrono::steady_clock::time_point second{};
    int written = 0;
    std::uint64_t dropped = 0;
  };
  std::map<std::string, Throttle> throttles_;
};

// A value for a key=value log line: as it is when it is plain, else quoted
// with its quotes, backslashes and control bytes escaped; cut at 200 bytes.
std::string logValue(const std::string& text);

}  // namespace qwel::board
