/*
 * Stands between the game and the platform's clients, turning each client answer into an input
 * event for the sink and passing it to the game only when a deliver method is called. Each gate
 * keeps the game's handler itself and registers its own callback with the inner client.
 * Registering or loading comes first: a deliver with no handler or pending request does nothing.
 */
#include "app/host/answer_gates.hpp"

#include <charconv>
#include <cmath>
#include <string>

#include "runtime/decimal_text.hpp"

namespace qwel::host {

namespace {
InputEvent answer(InputEvent::Kind kind) {
  InputEvent e;
  e.kind = kind;
  return e;
}
}  // namespace

void GatedAccelerometer::start(std::function<void(const AccelerometerReading&)> onReading) {
  listener_ = std::move(onReading);
  // Only x travels in the event, so a reading of (0.3, 0.1, 0.9) reaches the game as (0.3, 0, 0).
  inner_.start([sink = sink_](const AccelerometerReading& r) {
    InputEvent e = answer(InputEvent::Kind::Tilt);
    e.number = r.x;
    sink(e);
  });
}

void GatedAccelerometer::deliver(double x) {
  if (listener_) listener_({x, 0, 0});
}

void GatedPictures::load(std::string_view path, std::function<void(const Picture&)> onComplete) {
  auto p = std::make_shared<Pending>(Pending{std::string(path), std::move(onComplete), std::nullopt});
  // Queued before the inner load starts, so a loader that answers within the call already finds
  // its entry.
  pending_.push_back(p);
  // The queue owns the entry; once deliver() has ended the load, a late answer from the loader
  // finds it gone and is dropped.
  std::weak_ptr<Pending> weak = p;
  inner_.load(path, [this, weak](const Picture& picture) {
    auto pending = weak.lock();
    if (!pending) return;
    if (hold_) {
      // No event is sent here: the picture waits in the entry until a picture event ends the load.
      pending->held = picture;
      return;
    }
    InputEvent e = answer(InputEvent::Kind::PictureLoaded);
    e.picture = picture;
    sink_(e);
  });
}

void GatedPictures::deliver(const InputEvent& e) {
  if (pending_.empty()) return;
  // Taken out of the queue before the callback runs, so a load started from inside the callback
  // joins a queue that no longer holds this one.
  std::shared_ptr<Pending> p = std::move(pending_.front());
  pending_.erase(pending_.begin());
  // A failure event still uses up the oldest load, but the game's callback is not called.
  if (e.kind != InputEvent::Kind::PictureLoaded || !p->onComplete) return;
  if (e.picture) return p->onComplete(*e.picture);
  if (p->held) return p->onComplete(*p->held);
  Picture named = Picture::blank(512, 512);
  named.source = p->path;
  p->onComplete(named);
}

void GatedGameCenter::onAuthenticated(std::function<void()> handler) {
  authenticated_ = std::move(handler);
  inner_.onAuthenticated([sink = sink_] { sink(answer(InputEvent::Kind::GcAuth)); });
}

// A leaderboard query whose result stays hidden until the host delivers it. It shares one Load
// with the gate: the query reads the score from it, and deliverScore() fills it in.
class GatedQuery final : public LeaderboardQuery {
 public:
  GatedQuery(GatedGameCenter& client, std::unique_ptr<LeaderboardQuery> inner)
      : client_(client), inner_(std::move(inner)) {}
  void setLeaderboard(std::string_view board) override { inner_->setLeaderboard(board); }
  void loadScores(std::function<void()> onLoaded) override {
    load_ = std::make_shared<GatedGameCenter::Load>();
    load_->onLoaded = std::move(onLoaded);
    // Replaces a load still waiting, which then never completes. It is set before the inner
    // request so that an immediate answer has a load to end.
    client_.pending_ = load_;
    LeaderboardQuery* inner = inner_.get();
    inner_->loadScores([sink = client_.sink_, inner] {
      const std::optional<double> score = inner->localPlayerScore();
      // Having no score is its own event kind, so a real score of 0 is not mistaken for a missing
      // one.
      InputEvent e = answer(score ? InputEvent::Kind::GcScore : InputEvent::Kind::GcNoScore);
      e.number = score.value_or(0);
      sink(e);
    });
  }
  std::optional<double> localPlayerScore() const override {
    // Stays empty after the inner client has answered, until the event is delivered; the game
    // cannot see a score ahead of its event.
    return load_ && load_->done ? load_->score : std::nullopt;
  }

 private:
  GatedGameCenter& client_;
  std::unique_ptr<LeaderboardQuery> inner_;
  std::shared_ptr<GatedGameCenter::Load> load_;
};

std::unique_ptr<LeaderboardQuery> GatedGameCenter::makeLeaderboardQuery() {
  std::unique_ptr<LeaderboardQuery> inner = inner_.makeLeaderboardQuery();
  if (!inner) return nullptr;
  return std::make_unique<GatedQuery>(*this, std::move(inner));
}

void GatedGameCenter::deliverAuthenticated() {
  if (authenticated_) authenticated_();
}

void GatedGameCenter::deliverScore(std::optional<double> score) {
  // Emptied before the callback, so a load the callback starts becomes the new pending one and a
  // second answer to this load is ignored.
  std::shared_ptr<Load> p = std::move(pending_);
  if (!p || p->done) return;
  p->score = score;
  // Score and flag are set before onLoaded, since the handler may read localPlayerScore() at once.
  p->done = true;
  if (p->onLoaded) p->onLoaded();
}

void GatedPlayGames::onSignedIn(std::function<void()> handler) {
  signedIn_ = std::move(handler);
  inner_.onSignedIn([sink = sink_] { sink(answer(InputEvent::Kind::PgSignIn)); });
}

void GatedPlayGames::onScoresLoaded(std::function<void(const ScoresLoaded&)> handler) {
  scoresLoaded_ = std::move(handler);
  inner_.onScoresLoaded([sink = sink_](const ScoresLoaded& notice) {
    InputEvent e = answer(InputEvent::Kind::PgScores);
    e.target = notice.board;
    // The event carries the whole notice, so delivery hands the game the client's own entries
    // rather than ones built from texts.
    e.scores = std::make_shared<const ScoresLoaded>(notice);
    sink(e);
  });
}

void GatedPlayGames::deliverSignedIn() {
  if (signedIn_) signedIn_();
}

void GatedPlayGames::deliverScores(const InputEvent& e) {
  if (!scoresLoaded_) return;
  if (e.scores) return scoresLoaded_(*e.scores);
  ScoresLoaded notice{e.target, {}};
  for (std::size_t i = 0; i < e.texts.size(); ++i) {
    ScoreEntry entry;
    entry.displayScore = e.texts[i];
    // The numeric score the service would send beside the text: the text's
    // leading number, 0 when it has none or it is out of range.
    const std::string& t = e.texts[i];
    double raw = 0;
    // A text that parses to infinity or NaN is refused as well, leaving rawScore at its default.
    if (parseDecimalText(t.data(), t.data() + t.size(), raw).ec == std::errc() && std::isfinite(raw)) entry.rawScore = raw;
    entry.rank = static_cast<double>(i + 1);
    entry.displayRank = std::to_string(i + 1);
    entry.playerName = "player" + std::to_string(i + 1);
    entry.playerId = "sim-" + std::to_string(i + 1);
    entry.timestamp = "0";
    notice.entries.push_back(std::move(entry));
  }
  scoresLoaded_(notice);
}

std::shared_ptr<ShareRequest> GatedShare::shareGeneric(std::string_view subject, std::string_view message, bool option,
                                                       const Picture& picture, double anchorX, double anchorY) {
  lastInner_ = inner_.shareGeneric(subject, message, option, picture, anchorX, anchorY);
  // The inner request's notice only raises the event; the game listens on the separate request
  // returned below, which deliverDone() posts. When the sheet gives no request, the game still
  // gets one that an event can finish.
  if (lastInner_) lastInner_->onNotice([sink = sink_] { sink(answer(InputEvent::Kind::ShareDone)); });
  last_ = std::make_shared<PostableShareRequest>();
  return last_;
}

void GatedShare::deliverDone() {
  if (last_) last_->post();
}

}  // namespace qwel::host
