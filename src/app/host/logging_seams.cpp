/*
 * Forwards requests to the wrapped seams and writes call lines for them. Some requests hand back
 * an object with requests of its own (a sound instance, its playback, a store, a leaderboard
 * query); these come back wrapped too, so a stop or a write made much later still reaches the log.
 * The line is written before the inner call, so that whatever the call logs in turn follows it; a
 * playback's stop is the one exception.
 */
#include "app/host/logging_seams.hpp"

namespace qwel {

namespace {

// One playing of a sound, made by LoggingInstance::play. Letting go of it without a stop writes no
// line.
class LoggingPlayback final : public Playback {
 public:
  LoggingPlayback(std::shared_ptr<Playback> inner, std::string asset, EventLog& log)
      : inner_(std::move(inner)), asset_(std::move(asset)), log_(log) {}
  double positionMs() const override { return inner_->positionMs(); }
  // Only the first stop is a request: a stopped playing stays where it stopped.
  void stop() override {
    if (stopped_) return;
    // Set before the inner stop, so that a stop arriving again during that call returns at once.
    stopped_ = true;
    inner_->stop();
    // The position is read after the inner stop, so the line tells where the sound came to rest:
    // musica resting at 1834.5 gives "sound.stop musica 1834.5".
    log_.call("sound.stop", asset_ + " " + formatNumber(inner_->positionMs()));
  }

 private:
  std::shared_ptr<Playback> inner_;
  std::string asset_;
  EventLog& log_;
  bool stopped_ = false;
};

// Keeps its own copy of the asset name, as the view given to makeInstance need not outlive that
// call.
class LoggingInstance final : public SoundInstance {
 public:
  LoggingInstance(std::unique_ptr<SoundInstance> inner, std::string asset, EventLog& log)
      : inner_(std::move(inner)), asset_(std::move(asset)), log_(log) {}
  std::shared_ptr<Playback> play(double startMs, int repeats) override {
    log_.call("sound.play", asset_ + " " + formatNumber(startMs) + " " + std::to_string(repeats));
    // Each play gets a wrapper with its own stopped_ flag, so two playings of one instance each
    // log their stop.
    return std::make_shared<LoggingPlayback>(inner_->play(startMs, repeats), asset_, log_);
  }

 private:
  std::unique_ptr<SoundInstance> inner_;
  std::string asset_;
  EventLog& log_;
};

// Reads pass without a line; writes and flushes are logged. The inner store is held by reference
// and must outlive this wrapper.
class LoggingStore final : public KeyValueStore {
 public:
  LoggingStore(KeyValueStore& inner, EventLog& log) : inner_(inner), log_(log) {}
  std::optional<double> read(std::string_view key) const override { return inner_.read(key); }
  void write(std::string_view key, double value) override {
    log_.call("store.write", std::string(key) + " " + formatNumber(value));
    inner_.write(key, value);
  }
  void flush() override {
    log_.call("store.flush");
    inner_.flush();
  }

 private:
  KeyValueStore& inner_;
  EventLog& log_;
};

class LoggingQuery final : public LeaderboardQuery {
 public:
  LoggingQuery(std::unique_ptr<LeaderboardQuery> inner, EventLog& log) : inner_(std::move(inner)), log_(log) {}
  void setLeaderboard(std::string_view board) override {
    // loadScores takes no board, yet its line names one, so the last board set is copied here.
    // With none set, the line ends after the request's name.
    board_ = board;
    inner_->setLeaderboard(board);
  }
  void loadScores(std::function<void()> onLoaded) override {
    log_.call("gamecenter.load_scores", board_);
    inner_->loadScores(std::move(onLoaded));
  }
  std::optional<double> localPlayerScore() const override { return inner_->localPlayerScore(); }

 private:
  std::unique_ptr<LeaderboardQuery> inner_;
  EventLog& log_;
  std::string board_;
};

}  // namespace

std::unique_ptr<SoundInstance> LoggingSound::makeInstance(std::string_view asset) {
  return std::make_unique<LoggingInstance>(inner_.makeInstance(asset), std::string(asset), log_);
}

// The line holds the volume alone, so a change of pan shows as the same volume written again.
void LoggingSound::setVolume(double volume, double pan) {
  log_.call("sound.volume", formatNumber(volume));
  inner_.setVolume(volume, pan);
}

// The first open of a name wraps the inner store; later ones return that same wrapper without
// asking inner_ again.
KeyValueStore& LoggingStores::open(std::string_view name) {
  auto it = stores_.find(name);
  if (it == stores_.end())
    it = stores_.emplace(std::string(name), std::make_unique<LoggingStore>(inner_.open(name), log_)).first;
  return *it->second;
}

void LoggingAds::initialise(std::string_view appId, std::string_view appSignature) {
  log_.call("ads.init", std::string(appId) + " " + std::string(appSignature));
  inner_.initialise(appId, appSignature);
}
void LoggingAds::cacheInterstitial(std::string_view location) {
  log_.call("ads.cache", location);
  inner_.cacheInterstitial(location);
}
void LoggingAds::showInterstitial(std::string_view location) {
  log_.call("ads.show", location);
  inner_.showInterstitial(location);
}

void LoggingGameCenter::authenticateLocalPlayer() {
  log_.call("gamecenter.authenticate");
  inner_.authenticateLocalPlayer();
}
std::unique_ptr<LeaderboardQuery> LoggingGameCenter::makeLeaderboardQuery() {
  std::unique_ptr<LeaderboardQuery> inner = inner_.makeLeaderboardQuery();
  // A null query stays null. Wrapped, it would pass a caller's null test and then fail on its
  // first call.
  if (!inner) return nullptr;
  return std::make_unique<LoggingQuery>(std::move(inner), log_);
}
void LoggingGameCenter::reportScore(std::string_view board, double score) {
  log_.call("gamecenter.report_score", std::string(board) + " " + formatNumber(score));
  inner_.reportScore(board, score);
}
// The percent is an int, so std::to_string serves; scores are doubles, for which it would write 3
// as "3.000000".
void LoggingGameCenter::reportAchievement(std::string_view id, int percent) {
  log_.call("gamecenter.report_achievement", std::string(id) + " " + std::to_string(percent));
  inner_.reportAchievement(id, percent);
}
void LoggingGameCenter::showLeaderboard(std::string_view board) {
  log_.call("gamecenter.show_leaderboard", board);
  inner_.showLeaderboard(board);
}

void LoggingPlayGames::signIn() {
  log_.call("playgames.sign_in");
  inner_.signIn();
}
void LoggingPlayGames::loadScores(std::string_view board, std::string_view span, bool third) {
  log_.call("playgames.load_scores", std::string(board) + " " + std::string(span) + " " + (third ? "true" : "false"));
  inner_.loadScores(board, span, third);
}
void LoggingPlayGames::submitScore(std::string_view board, double score) {
  log_.call("playgames.submit_score", std::string(board) + " " + formatNumber(score));
  inner_.submitScore(board, score);
}
void LoggingPlayGames::unlock(std::string_view id) {
  log_.call("playgames.unlock", id);
  inner_.unlock(id);
}
void LoggingPlayGames::showAchievements() {
  log_.call("playgames.show_achievements");
  inner_.showAchievements();
}
void LoggingPlayGames::showLeaderboard(std::string_view board) {
  log_.call("playgames.show_leaderboard", board);
  inner_.showLeaderboard(board);
}

std::shared_ptr<ShareRequest> LoggingShare::shareGeneric(std::string_view subject, std::string_view message,
                                                         bool option, const Picture& picture, double anchorX,
                                                         double anchorY) {
  // Subject and message are free text, so they go in as JSON literals: without the quotes and
  // escapes, a space would read as the start of the next argument and a line break would split the
  // event line. A blank picture is written as the word blank, not by its source.
  log_.call("share.share", jsonText(subject) + " " + jsonText(message) + " " + (option ? "true" : "false") + " " +
                               (picture.isBlank() ? std::string("blank") : picture.source) + " " +
                               formatNumber(anchorX) + " " + formatNumber(anchorY));
  return inner_.shareGeneric(subject, message, option, picture, anchorX, anchorY);
}

}  // namespace qwel
