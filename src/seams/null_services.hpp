// Services that are not there: each answers as a platform without that
// service would, and never answers a request by itself. Front ends use them
// where they have no real client, and a scripted run's answers come from its
// script, so the game never meets a null pointer.
#pragma once

#include "seams/services.hpp"

namespace qwel {

class NullAdClient final : public AdClient {
 public:
  // ios: what the platform query answers.
  explicit NullAdClient(bool ios = false) : ios_(ios) {}
  bool isIOS() const override { return ios_; }
  std::string defaultLocation() const override { return "Default"; }
  void initialise(std::string_view, std::string_view) override {}
  void cacheInterstitial(std::string_view) override {}
  void showInterstitial(std::string_view) override {}

 private:
  bool ios_;
};

// A score load that never ends by itself.
class NullLeaderboardQuery final : public LeaderboardQuery {
 public:
  void setLeaderboard(std::string_view) override {}
  void loadScores(std::function<void()>) override {}
  std::optional<double> localPlayerScore() const override { return std::nullopt; }
};

// supported: what "is it supported" answers; a supported null client makes
// queries that never end by themselves.
class NullGameCenter final : public GameCenterClient {
 public:
  explicit NullGameCenter(bool supported = false) : supported_(supported) {}
  bool isSupported() const override { return supported_; }
  void onAuthenticated(std::function<void()>) override {}
  void authenticateLocalPlayer() override {}
  std::unique_ptr<LeaderboardQuery> makeLeaderboardQuery() override {
    if (!supported_) return nullptr;
    return std::make_unique<NullLeaderboardQuery>();
  }
  void reportScore(std::string_view, double) override {}
  void reportAchievement(std::string_view, int) override {}
  void showLeaderboard(std::string_view) override {}

 private:
  bool supported_;
};

class NullPlayGames : public PlayGamesClient {
 public:
  void onSignedIn(std::function<void()>) override {}
  void onScoresLoaded(std::function<void(const ScoresLoaded&)>) override {}
  void signIn() override {}
  void loadScores(std::string_view, std::string_view, bool) override {}
  void submitScore(std::string_view, double) override {}
  void unlock(std::string_view) override {}
  void showAchievements() override {}
  void showLeaderboard(std::string_view) override {}
};

// A share whose dialog never reports back.
class NullShareRequest final : public ShareRequest {
 public:
  void onNotice(std::function<void()>) override {}
};

// available: what "is a generic share available" answers.
class NullShareSheet final : public ShareSheet {
 public:
  explicit NullShareSheet(bool available = false) : available_(available) {}
  bool isGenericShareAvailable() const override { return available_; }
  std::shared_ptr<ShareRequest> shareGeneric(std::string_view, std::string_view, bool, const Picture&, double,
                                             double) override {
    return std::make_shared<NullShareRequest>();
  }

 private:
  bool available_;
};

}  // namespace qwel
