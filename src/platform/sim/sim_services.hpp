// The sim's platform services: every request goes to the call log, and the
// answers come when the script says so (gc ..., pg ..., share done).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/sim/sim_output.hpp"
#include "seams/services.hpp"

namespace qwel::sim {

class SimAdClient final : public AdClient {
 public:
  SimAdClient(SimOutput& out, bool ios) : out_(out), ios_(ios) {}
  bool isIOS() const override { return ios_; }
  std::string defaultLocation() const override { return "Default"; }
  void initialise(std::string_view appId, std::string_view appSignature) override;
  void cacheInterstitial(std::string_view location) override;
  void showInterstitial(std::string_view location) override;

 private:
  SimOutput& out_;
  bool ios_;
};

class SimGameCenter final : public GameCenterClient {
 public:
  SimGameCenter(SimOutput& out, bool supported) : out_(out), supported_(supported) {}
  bool isSupported() const override { return supported_; }
  void onAuthenticated(std::function<void()> handler) override { authenticated_ = std::move(handler); }
  void authenticateLocalPlayer() override { out_.call("gamecenter.authenticate"); }
  std::unique_ptr<LeaderboardQuery> makeLeaderboardQuery() override;
  void reportScore(std::string_view board, double score) override;
  void reportAchievement(std::string_view id, int percent) override;
  void showLeaderboard(std::string_view board) override;

  // Script answers.
  void postAuthenticated();
  // Ends the pending score load: the query holds this score (or none).
  void finishLoad(std::optional<double> score);

 private:
  friend class SimLeaderboardQuery;
  struct Pending;
  SimOutput& out_;
  bool supported_;
  std::function<void()> authenticated_;
  std::shared_ptr<Pending> pending_;  // the latest load not yet answered
};

class SimPlayGames final : public PlayGamesClient {
 public:
  explicit SimPlayGames(SimOutput& out) : out_(out) {}
  void onSignedIn(std::function<void()> handler) override { signedIn_ = std::move(handler); }
  void onScoresLoaded(std::function<void(const ScoresLoaded&)> handler) override { scoresLoaded_ = std::move(handler); }
  void signIn() override { out_.call("playgames.sign_in"); }
  void loadScores(std::string_view board, std::string_view span, bool third) override;
  void submitScore(std::string_view board, double score) override;
  void unlock(std::string_view achievementId) override;
  void showAchievements() override { out_.call("playgames.show_achievements"); }
  void showLeaderboard(std::string_view board) override;

  // Script answers.
  void postSignedIn();
  void postScores(const std::string& board, const std::vector<std::string>& displayTexts);

 private:
  SimOutput& out_;
  std::function<void()> signedIn_;
  std::function<void(const ScoresLoaded&)> scoresLoaded_;
};

class SimShareSheet final : public ShareSheet {
 public:
  SimShareSheet(SimOutput& out, bool available) : out_(out), available_(available) {}
  bool isGenericShareAvailable() const override { return available_; }
  std::shared_ptr<ShareRequest> shareGeneric(std::string_view subject, std::string_view message, bool option,
                                             const Picture& picture, double anchorX, double anchorY) override;
  // The share dialog of the last request posts a notice.
  void postDone();

 private:
  SimOutput& out_;
  bool available_;
  std::shared_ptr<PostableShareRequest> last_;  // kept alive by the sheet, as a dialog on screen is
};

}  // namespace qwel::sim
