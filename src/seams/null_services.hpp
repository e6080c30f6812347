// Services that are not there: each answers as a platform without that
// service would, and asks for nothing. Front ends use them where they have no
// real client yet, so the game never meets a null pointer.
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

class NullPlayGames final : public PlayGamesClient {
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

class NullShareSheet final : public ShareSheet {
 public:
  bool isGenericShareAvailable() const override { return false; }
  std::shared_ptr<ShareRequest> shareGeneric(std::string_view, std::string_view, bool, const Picture&, double,
                                             double) override {
    return nullptr;
  }
};

}  // namespace qwel
