#include "platform/board/board_client.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <utility>

namespace qwel::board {

Clocks Clocks::system() {
  return Clocks{[] {
                  return static_cast<std::int64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                       std::chrono::steady_clock::now().time_since_epoch())
                                                       .count());
                },
                [] { return static_cast<std::int64_t>(std::time(nullptr)); }};
}

std::size_t sharedLines(const std::string& a, const std::string& b) {
  const auto [ia, ib] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
  std::size_t n = static_cast<std::size_t>(ia - a.begin());
  while (n > 0 && a[n - 1] != '\n') --n;
  return n;
}

BoardClient::BoardClient(HttpTransport& http, BoardKeep& folder, std::string url, std::string platform, Warn warn,
                         Clocks clocks)
    : http_(http),
      folder_(folder),
      api_(http, std::move(url)),
      platform_(std::move(platform)),
      warn_(std::move(warn)),
      clocks_(std::move(clocks)),
      jitter_(std::random_device{}()) {}

bool BoardClient::usable(const SpareTicket& s) const {
  const auto expires = parseUtc(s.ticket.expiresAt);
  if (!expires) return false;
  // Left for a session: a quarter hour, or half the ticket's life when it is short.
  const std::int64_t margin = std::min<std::int64_t>(15 * 60, std::max<std::int64_t>(0, *expires - s.fetchedAt) / 2);
  return *expires - clocks_.unixSeconds() >= margin;
}

std::optional<Ticket> BoardClient::openSession(long waitMs) {
  beginSession(waitMs);
  if (awaitingTicket()) http_.waitFor(waitMs);
  return endSession();
}

void BoardClient::beginSession(long waitMs) {
  sessionOpen_ = true;
  if (!folder_.usable()) {
    whyUnranked_ = "there is no folder to keep its player in";
    return;
  }
  credentials_ = folder_.credentials();
  for (QueuedReplay& q : folder_.queue()) queue_[q.ticket].replay = std::move(q.replay);
  if (auto spare = folder_.takeSpare(platform_); spare && usable(*spare)) {
    ticket_ = spare->ticket;
    return;
  }
  spareKept_ = folder_.hasSpare(platform_);
  // No spare: ask for a ticket now, and give it a moment.
  waitingForSession_ = true;
  whyUnranked_ = "the board did not answer within " + std::to_string(waitMs) + " ms";
  askTicket();
}

bool BoardClient::awaitingTicket() const { return waitingForSession_ && !ticket_ && (registering_ || askingSpare_); }

std::optional<Ticket> BoardClient::endSession() {
  if (!std::exchange(sessionOpen_, false)) return ticket_;
  waitingForSession_ = false;
  if (!ticket_) warn_("this session is not ranked on the board " + api_.base() + ": " + whyUnranked_);
  return ticket_;
}

void BoardClient::askTicket() {
  if (!credentials_) {
    if (registering_) return;
    registering_ = true;
    api_.registerPlayer([this](const std::optional<Credentials>& c, const Failure& why) {
      registering_ = false;
      if (!c) {
        whyUnranked_ = "it could not make a player (" + why.message + ")";
        spareAttempts_++;
        nextSpareMs_ = clocks_.steadyMs() + backoffMs(spareAttempts_);
        return;
      }
      credentials_ = c;
      folder_.saveCredentials(*c);
      askTicket();
    });
    return;
  }
  askingSpare_ = true;
  api_.newTicket(*credentials_, platform_, [this](const std::optional<Ticket>& t, const Failure& why) {
    askingSpare_ = false;
    if (!t && why.status == 401 && credentials_) {
      // The board does not know this player (its data was reset): a new one.
      folder_.forgetCredentials("the board no longer knows the player " + credentials_->player);
      credentials_.reset();
      return askTicket();
    }
    if (!t) {
      whyUnranked_ = "it gave no ticket (" + why.message + ")";
      spareAttempts_++;
      nextSpareMs_ = clocks_.steadyMs() + backoffMs(spareAttempts_);
      return;
    }
    spareAttempts_ = 0;
    if (waitingForSession_ && !ticket_)
      ticket_ = *t;
    else
      keepSpare(*t);  // came too late for this session, or is the next run's
  });
}

void BoardClient::keepSpare(const Ticket& t) { spareKept_ = folder_.saveSpare(SpareTicket{t, clocks_.unixSeconds()}); }

std::int64_t BoardClient::backoffMs(int attempts) {
  const std::int64_t base = std::min<std::int64_t>(300000, 1000LL << std::min(attempts - 1, 9));
  // A quarter either way, so that many clients that lost the board together do not come back together.
  std::uniform_int_distribution<std::int64_t> spread(-base / 4, base / 4);
  return base + spread(jitter_);
}

void BoardClient::poll() {
  http_.poll();
  const std::int64_t now = clocks_.steadyMs();
  if (credentials_) {
    std::vector<std::string> due;
    for (const auto& [ticket, p] : queue_)
      if (!p.posting && now >= p.nextTryMs) due.push_back(ticket);
    for (const std::string& ticket : due) post(ticket);
  }
  // The next run's spare ticket, fetched in the background.
  if (folder_.usable() && !spareKept_ && !askingSpare_ && !registering_ && now >= nextSpareMs_) askTicket();
}

void BoardClient::submit(const std::string& replay) {
  if (!ticket_ || replay == acknowledged_) return;
  Pending& p = queue_[ticket_->id];
  if (p.replay == replay) return;
  p.replay = replay;
  // Kept before it is sent: a crash or a lost answer loses nothing.
  folder_.enqueue({ticket_->id, replay});
  p.nextTryMs = 0;
}

void BoardClient::post(const std::string& ticket) {
  Pending& p = queue_[ticket];
  p.posting = true;
  p.sending = p.replay;
  // The session's replay carries on what the board acknowledged of it.
  std::optional<CarryOn> carryOn;
  if (ticket_ && ticket == ticket_->id && acknowledgedRevision_)
    if (const std::size_t from = sharedLines(acknowledged_, p.sending); from > 0)
      carryOn = CarryOn{*acknowledgedRevision_, from};
  const bool carried = carryOn.has_value();
  api_.postReplay(*credentials_, ticket, p.sending, [this, ticket, carried](const std::optional<ReplayAccepted>& a, const Failure& why) {
    const auto it = queue_.find(ticket);
    if (it == queue_.end()) return;
    Pending& q = it->second;
    q.posting = false;
    const bool ours = ticket_ && ticket == ticket_->id;
    if (a) {
      heard(*a);
      for (const ReplayAccepted::Game& g : a->games)
        if (g.flagged) warn_("the board keeps the game of " + std::to_string(static_cast<long>(g.score)) + " potions under review");
      if (ours) {
        acknowledged_ = q.sending;
        acknowledgedRevision_ = a->revision;
      }
      if (q.replay == q.sending) {
        folder_.dequeue(ticket);
        queue_.erase(it);
      } else {
        q.nextTryMs = 0;  // a longer replay came meanwhile
      }
      return;
    }
    if (carried && why.status == 409) {
      // The board has another idea of the accepted replay: the whole one, now.
      acknowledgedRevision_.reset();
      q.nextTryMs = 0;
      return;
    }
    if (why.retryable()) {
      q.attempts++;
      q.nextTryMs = clocks_.steadyMs() + backoffMs(q.attempts);
      return;
    }
    folder_.refuse(ticket, why.message);
    queue_.erase(it);
  }, carryOn);
}

void BoardClient::drain(long ms) {
  if (ticket_) {
    const auto it = queue_.find(ticket_->id);
    if (it != queue_.end()) it->second.nextTryMs = 0;
  }
  // Until every post on its way or due now has its answer; one that failed
  // waits for the next start.
  const std::int64_t end = clocks_.steadyMs() + ms;
  auto busy = [this] {
    const std::int64_t now = clocks_.steadyMs();
    for (const auto& [ticket, p] : queue_)
      if (p.posting || (credentials_ && now >= p.nextTryMs)) return true;
    return false;
  };
  for (poll(); busy(); poll()) {
    const std::int64_t left = end - clocks_.steadyMs();
    if (left <= 0) return;
    http_.waitFor(static_cast<long>(std::min<std::int64_t>(left, 50)));
  }
}

void BoardClient::heard(const ReplayAccepted& a) {
  if (a.best) verified_.best = a.best;
  if (a.rank) verified_.rank = a.rank;
  verified_.achievements = a.achievements;
  verified_.underReview = a.underReview;
}

void BoardClient::refresh(std::function<void(const std::optional<PlayerRecord>&)> done) {
  if (!credentials_) return done(std::nullopt);
  api_.me(*credentials_, [this, done = std::move(done)](const std::optional<PlayerRecord>& r, const Failure&) {
    if (r) {
      verified_.best = r->best;
      verified_.rank = r->rank;
      verified_.achievements = r->achievements;
      verified_.underReview = r->underReview;
    }
    done(r);
  });
}

void BoardClient::loadBoard(long rows, std::function<void(const std::optional<BoardView>&)> done) {
  // Both pages asked for at once; the view is handed over when both are in.
  struct Join {
    std::optional<BoardPage> top, around;
    int waiting = 0;
    bool failed = false;
    std::function<void(const std::optional<BoardView>&)> done;
  };
  auto join = std::make_shared<Join>();
  join->done = std::move(done);
  join->waiting = credentials_ ? 2 : 1;
  auto finish = [join] {
    if (--join->waiting > 0) return;
    if (join->failed || !join->top) return join->done(std::nullopt);
    BoardView v{join->top->entries, join->around ? join->around->entries : std::vector<BoardEntry>{}, join->top->total};
    join->done(v);
  };
  api_.top(rows, [join, finish](const std::optional<BoardPage>& p, const Failure&) {
    join->top = p;
    join->failed = join->failed || !p;
    finish();
  });
  if (credentials_)
    api_.around(credentials_->player, 1, [join, finish](const std::optional<BoardPage>& p, const Failure&) {
      join->around = p;  // none: the player has no score yet, the top alone shows
      finish();
    });
}

}  // namespace qwel::board
