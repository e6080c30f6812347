/*
 * Plays the ad, score and sharing services for a simulated run: requests are written to out_ as
 * call lines, and nothing is answered on its own. Answers come when a post method or finishLoad is
 * called, which runs the callback the game left behind, or does nothing if there is none. A
 * leaderboard load passes through a Pending object: the query creates it, finishLoad fills it in,
 * and the query then reads the score from it.
 */
#include "platform/sim/sim_services.hpp"

#include <charconv>
#include <cmath>

namespace qwel::sim {

void SimAdClient::initialise(std::string_view appId, std::string_view appSignature) {
  out_.call("ads.init", std::string(appId) + " " + std::string(appSignature));
}
void SimAdClient::cacheInterstitial(std::string_view location) { out_.call("ads.cache", location); }
void SimAdClient::showInterstitial(std::string_view location) { out_.call("ads.show", location); }

// The state of one score load, shared by the query and the client so that
// either may go first.
struct SimGameCenter::Pending {
  std::function<void()> onLoaded;
  std::optional<double> score;
  // Tells a load still running from one that finished without a score, since score is empty in
  // both.
  bool done = false;
};

class SimLeaderboardQuery final : public LeaderboardQuery {
 public:
  explicit SimLeaderboardQuery(SimGameCenter& client) : client_(client) {}
  void setLeaderboard(std::string_view board) override { board_ = board; }
  void loadScores(std::function<void()> onLoaded) override {
    client_.out_.call("gamecenter.load_scores", board_);
    // A fresh state empties localPlayerScore until this load ends. It also replaces whatever the
    // client was waiting for, even from another query, so finishLoad no longer reaches the earlier
    // load.
    load_ = std::make_shared<SimGameCenter::Pending>();
    load_->onLoaded = std::move(onLoaded);
    client_.pending_ = load_;
  }
  std::optional<double> localPlayerScore() const override {
    return load_ && load_->done ? load_->score : std::nullopt;
  }

 private:
  SimGameCenter& client_;
  std::string board_;
  std::shared_ptr<SimGameCenter::Pending> load_;
};

std::unique_ptr<LeaderboardQuery> SimGameCenter::makeLeaderboardQuery() {
  return std::make_unique<SimLeaderboardQuery>(*this);
}

void SimGameCenter::reportScore(std::string_view board, double score) {
  // formatNumber writes a score of 12 as "12", where std::to_string would give "12.000000" for a
  // double.
  out_.call("gamecenter.report_score", std::string(board) + " " + formatNumber(score));
}
void SimGameCenter::reportAchievement(std::string_view id, int percent) {
  out_.call("gamecenter.report_achievement", std::string(id) + " " + std::to_string(percent));
}
void SimGameCenter::showLeaderboard(std::string_view board) { out_.call("gamecenter.show_leaderboard", board); }

void SimGameCenter::postAuthenticated() {
  if (authenticated_) authenticated_();
}

void SimGameCenter::finishLoad(std::optional<double> score) {
  // Taking pending_ out first lets the callback start a new load without it being lost, and makes
  // a second finishLoad a no-op.
  std::shared_ptr<Pending> p = std::move(pending_);
  if (!p || p->done) return;  // nothing is loading
  // Score and done are set before the callback runs, because the callback may read
  // localPlayerScore straight away.
  p->score = score;
  p->done = true;
  if (p->onLoaded) p->onLoaded();
}

void SimPlayGames::loadScores(std::string_view board, std::string_view span, bool third) {
  out_.call("playgames.load_scores", std::string(board) + " " + std::string(span) + " " + (third ? "true" : "false"));
}
void SimPlayGames::submitScore(std::string_view board, double score) {
  out_.call("playgames.submit_score", std::string(board) + " " + formatNumber(score));
}
void SimPlayGames::unlock(std::string_view id) { out_.call("playgames.unlock", id); }
void SimPlayGames::showLeaderboard(std::string_view board) { out_.call("playgames.show_leaderboard", board); }

void SimPlayGames::postSignedIn() {
  if (signedIn_) signedIn_();
}

void SimPlayGames::postScores(const std::string& board, const std::vector<std::string>& texts) {
  if (!scoresLoaded_) return;
  ScoresLoaded notice{board, {}};
  for (std::size_t i = 0; i < texts.size(); ++i) {
    ScoreEntry e;
    e.displayScore = texts[i];
    // The numeric score the service would send beside the text: the text's
    // leading number, 0 when it has none or it is out of range.
    const std::string& t = texts[i];
    double raw = 0;
    // Parsing stops at the first character that does not fit: "12.5 pts" gives 12.5 and "1,234"
    // gives 1. from_chars also accepts "inf" and "nan", which isfinite turns away.
    if (std::from_chars(t.data(), t.data() + t.size(), raw).ec == std::errc() && std::isfinite(raw)) e.rawScore = raw;
    // Rank, name and id come from the position in texts, not from the scores, so the caller has to
    // pass them best first. The second text becomes rank 2, "player2" and "sim-2".
    e.rank = static_cast<double>(i + 1);
    e.displayRank = std::to_string(i + 1);
    e.playerName = "player" + std::to_string(i + 1);
    e.playerId = "sim-" + std::to_string(i + 1);
    e.timestamp = "0";
    notice.entries.push_back(std::move(e));
  }
  // An empty texts still sends a notice, with no entries.
  scoresLoaded_(notice);
}

std::shared_ptr<ShareRequest> SimShareSheet::shareGeneric(std::string_view subject, std::string_view message,
                                                          bool option, const Picture& picture, double anchorX,
                                                          double anchorY) {
  // Subject and message are quoted as JSON because spaces separate the fields of the line.
  out_.call("share.share", jsonText(subject) + " " + jsonText(message) + " " + (option ? "true" : "false") + " " +
                               (picture.isBlank() ? std::string("blank") : picture.source) + " " +
                               formatNumber(anchorX) + " " + formatNumber(anchorY));
  auto request = std::make_shared<PostableShareRequest>();
  // Only the latest request is remembered, so postDone cannot reach an earlier one once another
  // share has begun.
  last_ = request;
  return request;
}

void SimShareSheet::postDone() {
  if (last_) last_->post();
}

}  // namespace qwel::sim
