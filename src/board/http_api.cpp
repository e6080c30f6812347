#include "board/http_api.hpp"

#include <algorithm>
#include <charconv>
#include <iostream>
#include <limits>
#include <regex>

#include "board/refusal.hpp"

namespace qwel::board {

namespace {

using nlohmann::json;

constexpr std::size_t kMaxJsonBody = 4096;
constexpr const char* kJson = "application/json";

void answer(HttpResponse& res, int status, const json& body) {
  res.status = status;
  res.set_content(body.dump(-1, ' ', false, json::error_handler_t::replace), kJson);
}

void refuse(HttpResponse& res, const Refusal& r) {
  if (r.retryAfter > 0) res.set_header("Retry-After", std::to_string(r.retryAfter));
  answer(res, r.status, {{"error", r.code}, {"message", r.what()}});
  res.error = r.code;
}

json jsonBody(const HttpRequest& req, bool emptyIsObject) {
  if (req.body.size() > kMaxJsonBody) throw Refusal(413, "too_large", "the body is over 4096 bytes");
  if (req.body.empty() && emptyIsObject) return json::object();
  json body = json::parse(req.body, nullptr, false);
  if (body.is_discarded() || !body.is_object()) throw Refusal(400, "bad_json", "the body must be a JSON object");
  return body;
}

// A whole number query parameter in [low, high]; fallback when absent.
std::int64_t queryNumber(const HttpRequest& req, const char* name, std::int64_t fallback, std::int64_t low,
                         std::int64_t high) {
  if (!req.has_param(name)) return fallback;
  const std::string text = req.get_param_value(name);
  std::int64_t v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size() || v < low || v > high)
    throw Refusal(400, "bad_request", std::string("\"") + name + "\" must be a whole number from " +
                                          std::to_string(low) + " to " + std::to_string(high));
  return v;
}

struct Route {
  const char* method;
  const char* pattern;
  int kind;
};

constexpr std::int64_t kMaxOffset = 1'000'000'000;

enum RouteKind { Register, SetName, Me, Achievements, Tickets, Replay, Top, Around, Flagged };

const std::vector<Route>& routes() {
  static const std::vector<Route> all{
      {"POST", "/v1/players", Register},
      {"PUT", "/v1/players/me/name", SetName},
      {"GET", "/v1/players/me", Me},
      {"GET", "/v1/players/([^/]+)/achievements", Achievements},
      {"POST", "/v1/tickets", Tickets},
      {"POST", "/v1/tickets/([^/]+)/replay", Replay},
      {"GET", "/v1/board/top", Top},
      {"GET", "/v1/board/around/([^/]+)", Around},
      {"GET", "/v1/board/flagged", Flagged},
  };
  return all;
}

// The routes' patterns, compiled once.
const std::vector<std::regex>& compiledRoutes() {
  static const std::vector<std::regex> all = [] {
    std::vector<std::regex> made;
    for (const Route& r : routes()) made.emplace_back(r.pattern);
    return made;
  }();
  return all;
}

}  // namespace

HttpApi::HttpApi(BoardService& service, HttpConfig config)
    : service_(service),
      config_(std::move(config)),
      byAddress_(config_.addressPerMinute, std::chrono::minutes(1)),
      registrations_(config_.registrationsPerHour, std::chrono::hours(1)),
      byPlayer_(config_.playerPerMinute, std::chrono::minutes(1)),
      ticketsByPlayer_(config_.ticketsPerPlayerHour, std::chrono::hours(1)),
      ticketsByAddress_(config_.ticketsPerAddressHour, std::chrono::hours(1)) {}

std::string HttpApi::clientAddress(const HttpRequest& req) const {
  const bool loopback = req.remote_addr == "127.0.0.1" || req.remote_addr == "::1";
  if (config_.behindProxy && loopback && req.has_header("X-Real-IP")) return req.get_header_value("X-Real-IP");
  return req.remote_addr;
}

std::size_t HttpApi::bodyLimit(const std::string& method, const std::string& path) const {
  const std::size_t replay = std::find_if(routes().begin(), routes().end(),
                                          [](const Route& r) { return r.kind == Replay; }) -
                             routes().begin();
  if (method == "POST" && std::regex_match(path, compiledRoutes()[replay])) return service_.maxReplayBytes();
  return kMaxJsonBody;
}

HttpResponse HttpApi::refusal(const HttpRequest& req, int status, const std::string& code,
                              const std::string& message) const {
  HttpResponse res;
  allowOrigin(req, res);
  refuse(res, Refusal(status, code, message));
  return res;
}

HttpResponse HttpApi::handle(HttpRequest& req) {
  HttpResponse res;
  if (!guarded(req, res, [&] { return screen(req, res); })) return res;
  const std::vector<Route>& all = routes();
  bool known = false;
  for (std::size_t k = 0; k < all.size(); ++k) {
    std::smatch m;
    if (!std::regex_match(req.path, m, compiledRoutes()[k])) continue;
    known = true;
    if (req.method != all[k].method) continue;
    req.matches.assign(m.begin(), m.end());
    guarded(req, res, [&] {
      serve(all[k].kind, req, res);
      return true;
    });
    return res;
  }
  // A known path asked with another method, or no such path.
  if (known) refuse(res, Refusal(405, "method_not_allowed", req.method + " is not taken here"));
  else refuse(res, Refusal(404, "not_found", "no such path"));
  return res;
}

bool HttpApi::guarded(const HttpRequest& req, HttpResponse& res, const std::function<bool()>& work) {
  try {
    return work();
  } catch (const Refusal& r) {
    refuse(res, r);
  } catch (const StoreUnavailable& e) {
    std::cerr << "qwel-board: database unavailable: " << e.what() << '\n';
    refuse(res, Refusal(503, "unavailable", "the database is unavailable; try again later"));
  } catch (const StoreConflict&) {
    refuse(res, Refusal(409, "replay_conflict", "another post to this ticket was accepted meanwhile"));
  } catch (const std::exception& e) {
    std::cerr << "qwel-board: " << req.method << ' ' << req.path << ": " << e.what() << '\n';
    refuse(res, Refusal(500, "internal", "the server failed; nothing was stored"));
  }
  return false;
}

bool HttpApi::allowOrigin(const HttpRequest& req, HttpResponse& res) const {
  const std::string origin = req.get_header_value("Origin");
  const bool allowed = !origin.empty() && std::find(config_.origins.begin(), config_.origins.end(), origin) !=
                                              config_.origins.end();
  if (allowed) {
    res.set_header("Access-Control-Allow-Origin", origin);
    res.set_header("Vary", "Origin");
  }
  return allowed;
}

bool HttpApi::screen(const HttpRequest& req, HttpResponse& res) {
  const bool allowed = allowOrigin(req, res);
  if (req.method == "OPTIONS") {
    if (allowed) {
      res.set_header("Access-Control-Allow-Methods", "GET, POST, PUT");
      res.set_header("Access-Control-Allow-Headers", "Authorization, Content-Type");
      res.set_header("Access-Control-Max-Age", "600");
    }
    res.status = 204;
    return false;
  }
  if (req.has_header("Content-Encoding"))
    throw Refusal(415, "bad_request", "bodies are taken without a Content-Encoding");
  if (const std::int64_t wait = byAddress_.take(clientAddress(req))) {
    res.set_header("Retry-After", std::to_string(wait));
    throw Refusal(429, "rate_limited", "too many requests from this address");
  }
  return true;
}

void HttpApi::serve(int kind, const HttpRequest& req, HttpResponse& res) {
  auto limitPlayer = [&](const PlayerRow& p) {
    if (const std::int64_t wait = byPlayer_.take(p.id)) {
      res.set_header("Retry-After", std::to_string(wait));
      throw Refusal(429, "rate_limited", "too many posts by this player");
    }
  };
  auto authorization = [&] { return service_.authenticate(req.get_header_value("Authorization")); };
  const std::string captured = req.matches.size() > 1 ? req.matches[1] : "";
  switch (kind) {
    case Register: {
      (void)jsonBody(req, true);
      if (const std::int64_t wait = registrations_.take(clientAddress(req))) {
        res.set_header("Retry-After", std::to_string(wait));
        throw Refusal(429, "rate_limited", "too many registrations from this address");
      }
      answer(res, 201, service_.registerPlayer());
      return;
    }
    case SetName: {
      const PlayerRow p = authorization();
      answer(res, 200, service_.setName(p, jsonBody(req, false)));
      return;
    }
    case Me: answer(res, 200, service_.me(authorization())); return;
    case Achievements: answer(res, 200, service_.achievementsOf(captured)); return;
    case Tickets: {
      const PlayerRow p = authorization();
      const json body = jsonBody(req, false);
      limitPlayer(p);
      if (const std::int64_t wait = ticketsByPlayer_.take(p.id))
        throw Refusal(429, "rate_limited", "too many tickets for this player", wait);
      if (const std::int64_t wait = ticketsByAddress_.take(clientAddress(req)))
        throw Refusal(429, "rate_limited", "too many tickets for this address", wait);
      answer(res, 201, service_.issueTicket(p, body));
      return;
    }
    case Replay: {
      const PlayerRow p = authorization();
      limitPlayer(p);
      // ?revision=R&from=K: the body carries on the replay accepted at R from its byte K.
      std::optional<Continuation> continues;
      if (req.has_param("revision") || req.has_param("from")) {
        if (!req.has_param("revision") || !req.has_param("from"))
          throw Refusal(400, "bad_request", "\"revision\" and \"from\" come together");
        continues = Continuation{queryNumber(req, "revision", 0, 1, std::numeric_limits<std::int64_t>::max()),
                                 static_cast<std::size_t>(queryNumber(req, "from", 0, 0, kMaxOffset))};
      }
      answer(res, 200, service_.postReplay(p, captured, req.body, continues));
      return;
    }
    case Top:
      answer(res, 200,
             service_.top(static_cast<int>(queryNumber(req, "limit", 10, 1, 100)),
                          queryNumber(req, "offset", 0, 0, kMaxOffset)));
      return;
    case Around:
      answer(res, 200, service_.around(captured, static_cast<int>(queryNumber(req, "span", 5, 0, 50))));
      return;
    case Flagged:
      answer(res, 200,
             service_.flagged(static_cast<int>(queryNumber(req, "limit", 10, 1, 100)),
                              queryNumber(req, "offset", 0, 0, kMaxOffset)));
      return;
  }
}

}  // namespace qwel::board
