// Player-facing stand-ins for the platform services on front ends where the
// real ones do not exist (desktop, web): a local game service that answers as
// the Play Games client (or, on the iOS side, the Game Center client) does, an
// interstitial stand-in and a share stand-in. Their answers come later, on the
// runtime's timers, as the real services' do.
#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/local/local_book.hpp"
#include "platform/local/local_screens.hpp"
#include "runtime/timers.hpp"
#include "seams/services.hpp"

namespace qwel {

// How long the local player's sign-in takes after it is asked for.
constexpr double kLocalSignInMs = 800;
constexpr const char* kLocalPlayer = "You (this device)";

// Display titles of the five achievements, for 15, 30, 50, 75 and 99 potions.
struct LocalAchievements {
  std::array<std::string, 5> ids;
};

class LocalPlayGames final : public PlayGamesClient {
 public:
  LocalPlayGames(Timers& timers, LocalBook& book, LocalScreens& screens, LocalAchievements achievements);
  void onSignedIn(std::function<void()> handler) override { signedIn_ = std::move(handler); }
  void onScoresLoaded(std::function<void(const ScoresLoaded&)> handler) override { loaded_ = std::move(handler); }
  void signIn() override;
  void loadScores(std::string_view board, std::string_view span, bool third) override;
  void submitScore(std::string_view board, double score) override;
  void unlock(std::string_view achievementId) override;
  void showAchievements() override;
  void showLeaderboard(std::string_view board) override;

 private:
  Timers& timers_;
  LocalBook& book_;
  LocalScreens& screens_;
  LocalAchievements achievements_;
  std::function<void()> signedIn_;
  std::function<void(const ScoresLoaded&)> loaded_;
};

class LocalGameCenter final : public GameCenterClient {
 public:
  LocalGameCenter(Timers& timers, LocalBook& book, LocalScreens& screens);
  bool isSupported() const override { return true; }
  void onAuthenticated(std::function<void()> handler) override { authenticated_ = std::move(handler); }
  void authenticateLocalPlayer() override;
  std::unique_ptr<LeaderboardQuery> makeLeaderboardQuery() override;
  void reportScore(std::string_view board, double score) override;
  void reportAchievement(std::string_view id, int percent) override;
  void showLeaderboard(std::string_view board) override;

 private:
  Timers& timers_;
  LocalBook& book_;
  LocalScreens& screens_;
  std::function<void()> authenticated_;
};

// Shows the stand-in card when asked, if an interstitial was pre-loaded.
class LocalAdClient final : public AdClient {
 public:
  LocalAdClient(bool ios, LocalScreens& screens) : ios_(ios), screens_(screens) {}
  bool isIOS() const override { return ios_; }
  std::string defaultLocation() const override { return "Default"; }
  void initialise(std::string_view, std::string_view) override {}
  void cacheInterstitial(std::string_view) override { cached_ = true; }
  void showInterstitial(std::string_view) override;

 private:
  bool ios_;
  LocalScreens& screens_;
  bool cached_ = false;
};

// Puts the message on the clipboard, saves the picture as a PNG in a folder,
// says where in a toast, and then posts the share dialog's notice. With no
// folder the picture is not saved.
class LocalShareSheet final : public ShareSheet {
 public:
  using Warn = std::function<void(const std::string&)>;
  LocalShareSheet(Timers& timers, Clipboard& clipboard, LocalScreens& screens, std::filesystem::path pictures,
                  Warn warn);
  bool isGenericShareAvailable() const override { return true; }
  std::shared_ptr<ShareRequest> shareGeneric(std::string_view subject, std::string_view message, bool option,
                                             const Picture& picture, double anchorX, double anchorY) override;

 private:
  Timers& timers_;
  Clipboard& clipboard_;
  LocalScreens& screens_;
  std::filesystem::path pictures_;
  Warn warn_;
};

// Writes a picture as PNG at a new name in folder ("qwel-share.png", then
// "qwel-share-2.png", ...); returns the path, or nothing on failure.
std::optional<std::filesystem::path> savePicture(const Picture& picture, const std::filesystem::path& folder);

}  // namespace qwel
