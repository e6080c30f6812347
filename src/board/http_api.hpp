// The board's HTTP face: the routes of docs/board-protocol.md on a
// cpp-httplib server (its thread pool runs the requests), JSON errors for
// every refusal, body and header limits, CORS for the configured origins
// only, and rate limits by address and by player.
#pragma once

#include <httplib.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "board/board_service.hpp"
#include "board/rate_limiter.hpp"

namespace qwel::board {

struct HttpConfig {
  std::vector<std::string> origins;  // allowed for CORS, exactly as browsers send them
  double addressPerMinute = 600;     // every request, by address; 0: no limit
  double registrationsPerHour = 30;  // registrations, by address
  double playerPerMinute = 120;      // ticket and replay posts, by player
  double ticketsPerPlayerHour = 30;  // tickets issued, by player
  double ticketsPerAddressHour = 240;  // tickets issued, by address (players behind one address share it)
  // Behind a reverse proxy on this machine: the client's address is the
  // X-Real-IP header the proxy sets, for requests that come from loopback.
  bool behindProxy = false;
};

class HttpApi {
 public:
  HttpApi(BoardService& service, HttpConfig config);
  // Sets up the server's routes, handlers and limits.
  void mount(httplib::Server& server);

 private:
  // Runs work, answering any refusal or failure it throws; its answer, or false.
  bool guarded(const httplib::Request& req, httplib::Response& res, const std::function<bool()>& work);
  // Before routing: false when it has answered (a preflight, a refusal).
  bool screen(const httplib::Request& req, httplib::Response& res);
  void serve(int kind, const httplib::Request& req, httplib::Response& res);
  std::string clientAddress(const httplib::Request& req) const;

  BoardService& service_;
  HttpConfig config_;
  RateLimiter byAddress_, registrations_, byPlayer_, ticketsByPlayer_, ticketsByAddress_;
};

}  // namespace qwel::board
