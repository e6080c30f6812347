// The board's HTTP face: the routes of docs/board-protocol.md over whole
// requests that the front (http_front.hpp) has read, JSON errors for every
// refusal, body limits, CORS for the configured origins only, and rate
// limits by address and by player.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "board/board_service.hpp"
#include "board/http_message.hpp"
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
  // The answer to a whole request. It may wait on the database: the front
  // runs it on a worker thread. Thread-safe.
  HttpResponse handle(HttpRequest& req);
  // The largest body the request of method and path may carry, known from
  // its head alone.
  std::size_t bodyLimit(const std::string& method, const std::string& path) const;
  // A refusal the front makes itself, from the request's head: the JSON
  // error, with CORS as on any other answer.
  HttpResponse refusal(const HttpRequest& req, int status, const std::string& code, const std::string& message) const;
  // The client's address: the peer, or behind the proxy its X-Real-IP.
  std::string clientAddress(const HttpRequest& req) const;

 private:
  // Runs work, answering any refusal or failure it throws; its answer, or false.
  bool guarded(const HttpRequest& req, HttpResponse& res, const std::function<bool()>& work);
  // Before routing: false when it has answered (a preflight, a refusal).
  bool screen(const HttpRequest& req, HttpResponse& res);
  // The CORS headers for the request's origin, when it is allowed; whether it is.
  bool allowOrigin(const HttpRequest& req, HttpResponse& res) const;
  void serve(int kind, const HttpRequest& req, HttpResponse& res);

  BoardService& service_;
  HttpConfig config_;
  RateLimiter byAddress_, registrations_, byPlayer_, ticketsByPlayer_, ticketsByAddress_;
};

}  // namespace qwel::board
