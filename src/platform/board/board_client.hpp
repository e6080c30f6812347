// The online board as one session of the game meets it: the player (made
// once, kept in the data folder), the session's ticket (a spare kept from
// the last run, else one fetched with a short bounded wait before the first
// frame, else the session is unranked), the session's replay posted at each
// game over and at exit (each post of a session carrying on the replay the
// board acknowledged, with only the lines it adds), and the queue of
// replays not yet acknowledged, retried with backoff in this run and again
// at the next start.
//
// Everything runs on the caller's thread: poll() from the frame moves the
// requests on and never waits; only openSession() and drain() wait, for a
// bounded time, before the first frame and at exit. A front end that may
// not wait at all (a browser's page) opens the session in steps instead:
// beginSession(), then poll() from its frames while awaitingTicket(), then
// endSession() once the ticket is in or its time is up.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/board/board_api.hpp"
#include "platform/board/board_keep.hpp"
// The desktop's transport and keeping, which its callers name with the client.
#include "platform/board/board_folder.hpp"
#include "platform/board/http_client.hpp"

namespace qwel::board {

struct Clocks {
  std::function<std::int64_t()> steadyMs;     // for retries
  std::function<std::int64_t()> unixSeconds;  // for tickets' expiry
  static Clocks system();
};

// What the board has verified of this player, as last heard.
struct Verified {
  std::optional<double> best;
  std::optional<long> rank;
  std::vector<std::string> achievements;
  std::vector<double> underReview;  // scores of games the board keeps off for review, best first
};

// The bytes two replays share, cut back to the end of a line: where a
// replay that carries on an acknowledged one begins to differ from it.
std::size_t sharedLines(const std::string& a, const std::string& b);

// A leaderboard page as the screens show it: the top, and the player's
// neighbours when the player stands below it.
struct BoardView {
  std::vector<BoardEntry> top;
  std::vector<BoardEntry> around;
  long total = 0;
};

using Warn = std::function<void(const std::string&)>;

// The desktop's HTTP client of a session against the board at url, over the libcurl
// by that name or path; nothing when the library cannot be loaded: the
// session is then unranked, warn has said why, once, and the game plays on
// with the local stand-ins.
std::unique_ptr<HttpClient> openBoardHttp(const std::string& url, const std::string& library, const Warn& warn);

class BoardClient {
 public:
  using Warn = board::Warn;
  // platform: "android" or "ios", the session's.
  BoardClient(HttpTransport& http, BoardKeep& folder, std::string url, std::string platform, Warn warn,
              Clocks clocks = Clocks::system());

  // Start-up: the ticket this session plays on, or nothing (the session is
  // unranked; warn has said why, once). Waits at most waitMs, and only when
  // there is no spare ticket.
  std::optional<Ticket> openSession(long waitMs);
  // The same in steps, for a front end that never waits: beginSession()
  // takes the spare ticket, else asks for one (waitMs names the wait in the
  // warning); awaitingTicket() holds while that request is on its way;
  // endSession() settles the session's ticket, or nothing, as openSession().
  void beginSession(long waitMs);
  bool awaitingTicket() const;
  std::optional<Ticket> endSession();
  // Whether this session plays on a ticket.
  bool ranked() const { return ticket_.has_value(); }
  const std::optional<Credentials>& credentials() const { return credentials_; }
  const Verified& verified() const { return verified_; }

  // From the frame: sends what is due, takes the answers. Never waits.
  void poll();
  // The session's replay so far: kept in the queue until the board has it.
  void submit(const std::string& replay);
  // At exit: sends the session's replay now, and waits at most ms for the
  // answers to it and to the other posts on their way.
  void drain(long ms);
  // Queued replays not yet acknowledged (this session's among them).
  std::size_t queued() const { return queue_.size(); }

  // The player's record on the board; verified() follows it.
  void refresh(std::function<void(const std::optional<PlayerRecord>&)> done);
  // The leaderboard: the top rows, with the player's neighbours.
  void loadBoard(long rows, std::function<void(const std::optional<BoardView>&)> done);

 private:
  struct Pending {
    std::string replay;  // the longest replay of the ticket
    std::string sending;  // the replay of the post on its way, if any
    bool posting = false;
    int attempts = 0;
    std::int64_t nextTryMs = 0;
  };
  void post(const std::string& ticket);
  void askTicket();
  void keepSpare(const Ticket& t);
  void heard(const ReplayAccepted& a);
  std::int64_t backoffMs(int attempts);
  bool usable(const SpareTicket& s) const;

  HttpTransport& http_;
  BoardKeep& folder_;
  BoardApi api_;
  std::string platform_;
  Warn warn_;
  Clocks clocks_;
  std::minstd_rand jitter_;

  std::optional<Credentials> credentials_;
  bool registering_ = false;
  std::optional<Ticket> ticket_;
  std::string acknowledged_;  // the session's replay as the board last acknowledged it
  std::optional<long> acknowledgedRevision_;  // and the revision it has there: the next post carries it on
  bool waitingForSession_ = false;
  bool sessionOpen_ = false;  // beginSession() ran and endSession() has not
  std::string whyUnranked_;
  bool askingSpare_ = false;
  bool spareKept_ = false;  // the next run's ticket is in the folder
  int spareAttempts_ = 0;
  std::int64_t nextSpareMs_ = 0;
  std::map<std::string, Pending> queue_;
  Verified verified_;
};

}  // namespace qwel::board
