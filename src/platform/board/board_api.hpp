// The online board's protocol as calls: each sends one request and hands
// its callback the parsed answer, or why there is none. JSON over HTTP,
// paths under /v1, the player's token as a bearer token.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "seams/http_transport.hpp"

namespace qwel::board {

struct Credentials {
  std::string player;
  std::string token;  // secret: kept in a 0600 file, never logged or shown
};

struct Ticket {
  std::string id;
  std::uint32_t seed = 1;
  std::string platform;   // "android" | "ios"
  std::string expiresAt;  // ISO-8601 UTC
};

struct BoardEntry {
  long rank = 0;
  std::string player;
  std::string name;
  double score = 0;
};

struct BoardPage {
  std::vector<BoardEntry> entries;
  long total = 0;
};

struct PlayerRecord {
  std::string player;
  std::string name;
  std::optional<double> best;
  std::optional<long> rank;
  std::vector<std::string> achievements;
  std::vector<double> underReview;  // the scores of games kept off the board for review, best first
};

struct ReplayAccepted {
  struct Game {
    long game = 0;
    double score = 0;
    bool flagged = false;
  };
  std::vector<Game> games;  // the games this post recorded
  std::optional<double> best;
  std::optional<long> rank;
  std::vector<std::string> achievements;
  std::vector<double> underReview;
  std::optional<long> revision;  // the ticket's accepted replay's, when the board says
};

// A post that carries on the replay the board accepted at `revision`: the
// body is the replay from its byte `from`.
struct CarryOn {
  long revision = 0;
  std::size_t from = 0;
};

// Why a call has no answer: no answer at all (status 0), a refusal (4xx) or
// a failure of the board (5xx), or an answer that is not the protocol's.
struct Failure {
  long status = 0;
  std::string code;     // the board's error code, when it gave one
  std::string message;  // for people
  // Whether the same request may succeed later: no answer, the board's own
  // failure, or being asked to slow down.
  bool retryable() const { return status == 0 || status >= 500 || status == 429 || status == 408; }
};

template <class T>
using Answer = std::function<void(const std::optional<T>&, const Failure&)>;

// Whether an id the board gave may stand in a path or a file name.
bool plainId(const std::string& id);

// Seconds since the Unix epoch of an ISO-8601 UTC time ("2026-12-23T21:00:00Z",
// fractions and a +00:00 offset allowed); nothing when it is not one.
std::optional<std::int64_t> parseUtc(const std::string& iso);

// The board's answers read as the protocol has them; each throws
// MalformedAnswer, naming the field, for anything else.
class MalformedAnswer : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
Credentials credentialsFrom(const std::string& body);
// A ticket: a plain id, a whole seed from 1 to 4294967295 (a JSON number,
// nothing else), the platform asked for, and an expiry that is a UTC time.
Ticket ticketFrom(const std::string& body, const std::string& platform);
ReplayAccepted acceptedFrom(const std::string& body);
BoardPage pageFrom(const std::string& body);
PlayerRecord playerFrom(const std::string& body);

class BoardApi {
 public:
  // base: the board's address ("https://board.example/"); a trailing slash is dropped.
  BoardApi(HttpTransport& http, std::string base);
  const std::string& base() const { return base_; }

  void registerPlayer(Answer<Credentials> done);
  void newTicket(const Credentials& who, const std::string& platform, Answer<Ticket> done);
  void postReplay(const Credentials& who, const std::string& ticket, const std::string& replay,
                  Answer<ReplayAccepted> done, const std::optional<CarryOn>& carryOn = std::nullopt);
  void top(long limit, Answer<BoardPage> done);
  void around(const std::string& player, long span, Answer<BoardPage> done);
  void me(const Credentials& who, Answer<PlayerRecord> done);

 private:
  template <class T>
  void call(HttpRequest request, long expected, std::function<T(const std::string&)> parse, Answer<T> done);

  HttpTransport& http_;
  std::string base_;
};

}  // namespace qwel::board
