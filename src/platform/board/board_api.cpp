#include "platform/board/board_api.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace qwel::board {

namespace {

using nlohmann::json;

using Malformed = MalformedAnswer;

json object(const std::string& text) {
  json doc = json::parse(text, nullptr, false);
  if (!doc.is_object()) throw Malformed("the answer is not a JSON object");
  return doc;
}

std::string text(const json& doc, const char* key) {
  const auto it = doc.find(key);
  if (it == doc.end() || !it->is_string()) throw Malformed(std::string("\"") + key + "\" is not a text");
  return it->get<std::string>();
}

std::string id(const json& doc, const char* key) {
  std::string v = text(doc, key);
  if (!plainId(v)) throw Malformed(std::string("\"") + key + "\" is not a plain id");
  return v;
}

double number(const json& v, const char* key) {
  if (!v.is_number() || !std::isfinite(v.get<double>())) throw Malformed(std::string("\"") + key + "\" is not a number");
  return v.get<double>();
}

long whole(const json& v, const char* key) {
  const double d = number(v, key);
  // Within what a long holds wherever the client runs (32 bits on wasm32).
  if (d != std::trunc(d) || d < 0 || d > std::min(1e15, static_cast<double>(std::numeric_limits<long>::max()))) throw Malformed(std::string("\"") + key + "\" is not a whole number");
  return static_cast<long>(d);
}

std::optional<double> optionalNumber(const json& doc, const char* key) {
  const auto it = doc.find(key);
  if (it == doc.end() || it->is_null()) return std::nullopt;
  return number(*it, key);
}

std::optional<long> optionalWhole(const json& doc, const char* key) {
  const auto it = doc.find(key);
  if (it == doc.end() || it->is_null()) return std::nullopt;
  return whole(*it, key);
}

std::vector<double> numbers(const json& doc, const char* key) {
  std::vector<double> out;
  const auto it = doc.find(key);
  if (it == doc.end() || it->is_null()) return out;
  if (!it->is_array()) throw Malformed(std::string("\"") + key + "\" is not a list");
  for (const json& v : *it) out.push_back(number(v, key));
  return out;
}

std::vector<std::string> ids(const json& doc, const char* key) {
  std::vector<std::string> out;
  const auto it = doc.find(key);
  if (it == doc.end() || it->is_null()) return out;
  if (!it->is_array()) throw Malformed(std::string("\"") + key + "\" is not a list");
  for (const json& v : *it) {
    if (!v.is_string()) throw Malformed(std::string("\"") + key + "\" holds something other than texts");
    out.push_back(v.get<std::string>());
  }
  return out;
}

}  // namespace

BoardPage pageFrom(const std::string& body) {
  const json doc = object(body);
  BoardPage p;
  const auto entries = doc.find("entries");
  if (entries == doc.end() || !entries->is_array()) throw Malformed("\"entries\" is not a list");
  for (const json& e : *entries) {
    if (!e.is_object()) throw Malformed("an entry is not an object");
    BoardEntry b;
    b.rank = whole(e.value("rank", json()), "rank");
    b.player = id(e, "player");
    const auto name = e.find("name");
    if (name != e.end() && name->is_string()) b.name = name->get<std::string>();
    b.score = number(e.value("score", json()), "score");
    p.entries.push_back(std::move(b));
  }
  p.total = optionalWhole(doc, "total").value_or(static_cast<long>(p.entries.size()));
  return p;
}

namespace {

Failure failureOf(const HttpResponse& r) {
  Failure f{r.status, {}, {}};
  if (r.status == 0) {
    f.message = "no answer: " + r.error;
    return f;
  }
  const json doc = json::parse(r.body, nullptr, false);
  if (doc.is_object()) {
    if (const auto c = doc.find("error"); c != doc.end() && c->is_string()) f.code = c->get<std::string>();
    if (const auto m = doc.find("message"); m != doc.end() && m->is_string()) f.message = m->get<std::string>();
  }
  if (f.message.empty()) f.message = "status " + std::to_string(r.status);
  return f;
}

}  // namespace

std::optional<std::int64_t> parseUtc(const std::string& iso) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, used = 0;
  if (std::sscanf(iso.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%n", &y, &mo, &d, &h, &mi, &s, &used) != 6 || used != 19)
    return std::nullopt;
  std::size_t i = 19;
  if (i < iso.size() && iso[i] == '.') {
    ++i;
    const std::size_t digits = i;
    while (i < iso.size() && iso[i] >= '0' && iso[i] <= '9') ++i;
    if (i == digits) return std::nullopt;
  }
  const std::string zone = iso.substr(i);
  if (zone != "Z" && zone != "+00:00") return std::nullopt;
  if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 60) return std::nullopt;
  std::tm t{};
  t.tm_year = y - 1900;
  t.tm_mon = mo - 1;
  t.tm_mday = d;
  t.tm_hour = h;
  t.tm_min = mi;
  t.tm_sec = s;
  return static_cast<std::int64_t>(timegm(&t));
}

bool plainId(const std::string& v) {
  if (v.empty() || v.size() > 128) return false;
  for (const char c : v)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_'))
      return false;
  return true;
}

BoardApi::BoardApi(HttpTransport& http, std::string base) : http_(http), base_(std::move(base)) {
  while (!base_.empty() && base_.back() == '/') base_.pop_back();
}

template <class T>
void BoardApi::call(HttpRequest request, long expected, std::function<T(const std::string&)> parse, Answer<T> done) {
  request.url = base_ + request.url;
  http_.send(std::move(request), [expected, parse = std::move(parse), done = std::move(done)](const HttpResponse& r) {
    if (r.status != expected) return done(std::nullopt, failureOf(r));
    std::optional<T> value;
    Failure why{r.status, {}, {}};
    try {
      value = parse(r.body);
    } catch (const std::exception& e) {
      // A malformed answer is the board's fault: it may be right next time.
      why = Failure{502, "malformed_answer", std::string("the board's answer is malformed: ") + e.what()};
    }
    done(value, why);
  });
}

Credentials credentialsFrom(const std::string& body) {
  const json doc = object(body);
  Credentials c{id(doc, "player"), text(doc, "token")};
  // It goes into a header line and a file: printable ASCII only.
  if (c.token.empty() || c.token.size() > 512) throw Malformed("\"token\" is not a token");
  for (const char ch : c.token)
    if (ch <= ' ' || ch > '~') throw Malformed("\"token\" is not a token");
  return c;
}

Ticket ticketFrom(const std::string& body, const std::string& platform) {
  const json doc = object(body);
  Ticket t;
  t.id = id(doc, "ticket");
  // Read as a double, not a long: a seed may not fit a 32-bit long (as on wasm32).
  const double seed = number(doc.value("seed", json()), "seed");
  if (seed != std::trunc(seed) || seed < 1 || seed > std::numeric_limits<std::uint32_t>::max())
    throw Malformed("\"seed\" is out of range");
  t.seed = static_cast<std::uint32_t>(seed);
  t.platform = text(doc, "platform");
  if (t.platform != platform) throw Malformed("the ticket is for another platform");
  t.expiresAt = text(doc, "expires_at");
  if (!parseUtc(t.expiresAt)) throw Malformed("\"expires_at\" is not a UTC time");
  return t;
}

ReplayAccepted acceptedFrom(const std::string& body) {
  const json doc = object(body);
  ReplayAccepted a;
  if (const auto games = doc.find("games"); games != doc.end() && games->is_array())
    for (const json& g : *games) {
      if (!g.is_object()) throw Malformed("a game is not an object");
      const auto flagged = g.find("flagged");
      a.games.push_back({whole(g.value("game", json()), "game"), number(g.value("score", json()), "score"),
                         flagged != g.end() && flagged->is_boolean() && flagged->get<bool>()});
    }
  a.best = optionalNumber(doc, "best");
  a.rank = optionalWhole(doc, "rank");
  a.achievements = ids(doc, "achievements");
  a.underReview = numbers(doc, "under_review");
  a.revision = optionalWhole(doc, "revision");
  return a;
}

PlayerRecord playerFrom(const std::string& body) {
  const json doc = object(body);
  PlayerRecord p;
  p.player = id(doc, "player");
  if (const auto n = doc.find("name"); n != doc.end() && n->is_string()) p.name = n->get<std::string>();
  p.best = optionalNumber(doc, "best");
  p.rank = optionalWhole(doc, "rank");
  p.achievements = ids(doc, "achievements");
  p.underReview = numbers(doc, "under_review");
  return p;
}

void BoardApi::registerPlayer(Answer<Credentials> done) {
  call<Credentials>({"POST", "/v1/players", "{}", false, {}, 10000}, 201, credentialsFrom, std::move(done));
}

void BoardApi::newTicket(const Credentials& who, const std::string& platform, Answer<Ticket> done) {
  call<Ticket>({"POST", "/v1/tickets", json{{"platform", platform}}.dump(), false, who.token, 10000}, 201,
               [platform](const std::string& body) { return ticketFrom(body, platform); }, std::move(done));
}

void BoardApi::postReplay(const Credentials& who, const std::string& ticket, const std::string& replay,
                          Answer<ReplayAccepted> done, const std::optional<CarryOn>& carryOn) {
  std::string path = "/v1/tickets/" + ticket + "/replay";
  if (carryOn) path += "?revision=" + std::to_string(carryOn->revision) + "&from=" + std::to_string(carryOn->from);
  call<ReplayAccepted>({"POST", path, carryOn ? replay.substr(carryOn->from) : replay, true, who.token, 20000}, 200,
                       acceptedFrom, std::move(done));
}

void BoardApi::top(long limit, Answer<BoardPage> done) {
  call<BoardPage>({"GET", "/v1/board/top?limit=" + std::to_string(limit), {}, false, {}, 10000}, 200, pageFrom,
                  std::move(done));
}

void BoardApi::around(const std::string& player, long span, Answer<BoardPage> done) {
  call<BoardPage>({"GET", "/v1/board/around/" + player + "?span=" + std::to_string(span), {}, false, {}, 10000}, 200,
                  pageFrom, std::move(done));
}

void BoardApi::me(const Credentials& who, Answer<PlayerRecord> done) {
  call<PlayerRecord>({"GET", "/v1/players/me", {}, false, who.token, 10000}, 200, playerFrom, std::move(done));
}

}  // namespace qwel::board
