// The board's connections: an event-driven HTTP/1.1 front on libmicrohttpd.
// One thread polls every connection and reads each request whole, under
// deadlines and caps; a bounded pool of workers runs the API on it (the
// database, the verification), and the answer goes back in one write. So a
// handful of slow, idle or oversized sockets costs a few bytes of memory
// each and holds up no one.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "board/front_metrics.hpp"
#include "board/http_api.hpp"
#include "board/worker_pool.hpp"

struct MHD_Daemon;
struct MHD_Connection;

namespace qwel::board {

struct FrontConfig {
  std::string host = "127.0.0.1";
  int port = 8080;  // 0: any free port
  int workers = 8;
  std::size_t queueLimit = 64;  // requests waiting for a worker; past it: 503
  unsigned maxConnections = 4096;
  // Connections one address may hold open. Behind a reverse proxy the
  // proxy's loopback connections are not capped (it caps its clients).
  unsigned perAddressConnections = 32;
  bool behindProxy = false;
  // From the connection's start, or the end of its last answer, to the end
  // of a request's head; from there to the end of its body.
  std::chrono::milliseconds headDeadline{10'000};
  std::chrono::milliseconds bodyDeadline{30'000};
  // A connection silent this long (a kept-alive one waiting for its next
  // request, or a stalled one) is closed.
  unsigned idleSeconds = 5;
  std::size_t maxHeaders = 64;
  std::size_t maxHeaderBytes = 8192;  // one header line: name and value
};

class HttpFront {
 public:
  // Listens and starts serving; throws std::runtime_error when it cannot listen.
  HttpFront(HttpApi& api, FrontMetrics& metrics, FrontConfig config);
  // stop()
  ~HttpFront();
  HttpFront(const HttpFront&) = delete;
  HttpFront& operator=(const HttpFront&) = delete;

  int port() const { return port_; }
  // Takes no new connection, answers the requests being worked on (at most
  // a grace of 15 s), then closes every connection. Idempotent; not from a
  // worker or a callback.
  void stop();

  // For the callbacks of libmicrohttpd (the event thread only).
  struct Connection;
  struct Exchange;
  bool admit(const std::string& address);
  void opened(MHD_Connection* c, void** context);
  void closed(void** context);
  void finished(MHD_Connection* c, void** exchange);
  int request(MHD_Connection* c, const char* url, const char* method, const char* version, const char* data,
              std::size_t* size, void** exchange);

 private:
  void loop();
  // Waits up to timeoutMs for the connections or a wake-up, then serves.
  void turn(int timeoutMs);
  void wake();
  void enforceDeadlines();
  // The refusal, if any, of a request from its head alone.
  std::unique_ptr<HttpResponse> screenHead(Exchange& ex, const std::string& version);
  int send(MHD_Connection* c, Exchange& ex, const HttpResponse& res, bool close);
  void dispatch(MHD_Connection* c, Exchange& ex);

  HttpApi& api_;
  FrontMetrics& metrics_;
  FrontConfig config_;
  WorkerPool workers_;
  MHD_Daemon* daemon_ = nullptr;
  int wake_ = -1, poll_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<int> inFlight_{0};  // requests handed to the workers, not yet answered
  // The event thread's own: connections open, and how many per address.
  std::unordered_set<Connection*> open_;
  std::unordered_map<std::string, unsigned> perAddress_;
  std::thread thread_;
};

}  // namespace qwel::board
