// The platform services the game reaches through extensions: the ad client,
// Game Center, Play Games and the share sheet. Requests return at once; the
// answers come back later, on the runtime's thread, through the handlers the
// game registers.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "seams/picture.hpp"

namespace qwel {

// Interstitial ads.
class AdClient {
 public:
  virtual ~AdClient() = default;
  virtual bool isIOS() const = 0;
  virtual std::string defaultLocation() const = 0;
  virtual void initialise(std::string_view appId, std::string_view appSignature) = 0;
  virtual void cacheInterstitial(std::string_view location) = 0;
  virtual void showInterstitial(std::string_view location) = 0;
};

// A leaderboard query of Game Center: loads the local player's score.
class LeaderboardQuery {
 public:
  virtual ~LeaderboardQuery() = default;
  virtual void setLeaderboard(std::string_view board) = 0;
  // onLoaded runs once when the load ends, whether it succeeded or not.
  virtual void loadScores(std::function<void()> onLoaded) = 0;
  // The local player's score, or nothing (no score, or the load failed).
  virtual std::optional<double> localPlayerScore() const = 0;
};

class GameCenterClient {
 public:
  virtual ~GameCenterClient() = default;
  virtual bool isSupported() const = 0;
  virtual void onAuthenticated(std::function<void()> handler) = 0;
  virtual void authenticateLocalPlayer() = 0;
  // Nothing when no query can be made.
  virtual std::unique_ptr<LeaderboardQuery> makeLeaderboardQuery() = 0;
  virtual void reportScore(std::string_view board, double score) = 0;
  virtual void reportAchievement(std::string_view id, int percent) = 0;
  virtual void showLeaderboard(std::string_view board) = 0;
};

struct ScoreEntry {
  std::string displayScore;
  double rawScore = 0;
  std::string displayRank;
  double rank = 0;
  std::string playerName;
  std::string playerId;
  std::string timestamp;
};

struct ScoresLoaded {
  std::string board;
  std::vector<ScoreEntry> entries;
};

class PlayGamesClient {
 public:
  virtual ~PlayGamesClient() = default;
  virtual void onSignedIn(std::function<void()> handler) = 0;
  virtual void onScoresLoaded(std::function<void(const ScoresLoaded&)> handler) = 0;
  virtual void signIn() = 0;
  virtual void loadScores(std::string_view board, std::string_view span, bool third) = 0;
  virtual void submitScore(std::string_view board, double score) = 0;
  virtual void unlock(std::string_view achievementId) = 0;
  virtual void showAchievements() = 0;
  virtual void showLeaderboard(std::string_view board) = 0;
};

// One share request; the share dialog reports back through it.
class ShareRequest {
 public:
  virtual ~ShareRequest() = default;
  virtual void onNotice(std::function<void()> handler) = 0;
};

// A share request whose dialog reports back when its owner says so.
class PostableShareRequest final : public ShareRequest {
 public:
  void onNotice(std::function<void()> handler) override { handler_ = std::move(handler); }
  void post() {
    if (handler_) handler_();
  }

 private:
  std::function<void()> handler_;
};

class ShareSheet {
 public:
  virtual ~ShareSheet() = default;
  virtual bool isGenericShareAvailable() const = 0;
  virtual std::shared_ptr<ShareRequest> shareGeneric(std::string_view subject, std::string_view message, bool option,
                                                     const Picture& picture, double anchorX, double anchorY) = 0;
};

}  // namespace qwel
