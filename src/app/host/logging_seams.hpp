// Logging decorators: each wraps any implementation of a seam, passes every
// request on, and writes it to an event log as a "call:" line, in the words
// qwel-sim prints ("store.write record 3", "sound.play musica 0 999", ...).
// The picture loader, the devices and the console have no call lines.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "app/host/event_log.hpp"
#include "seams/services.hpp"
#include "seams/sound.hpp"
#include "seams/store.hpp"

namespace qwel {

// Instances come back wrapped, so that their plays and stops are logged as well. Making one writes
// no line, nor does setAmbientMode.
class LoggingSound final : public SoundSystem {
 public:
  LoggingSound(SoundSystem& inner, EventLog& log) : inner_(inner), log_(log) {}
  std::unique_ptr<SoundInstance> makeInstance(std::string_view asset) override;
  void setVolume(double volume, double pan) override;
  void setAmbientMode() override { inner_.setAmbientMode(); }

 private:
  // Both references must outlive this object and also the instances and playbacks it gave out,
  // which go on writing to the same log.
  SoundSystem& inner_;
  EventLog& log_;
};

// Opening a store writes no line; the log hears of it from the first write or flush.
class LoggingStores final : public StoreOpener {
 public:
  LoggingStores(StoreOpener& inner, EventLog& log) : inner_(inner), log_(log) {}
  KeyValueStore& open(std::string_view name) override;

 private:
  StoreOpener& inner_;
  EventLog& log_;
  // One wrapper for each name, owned here, so a reference from open() is good for as long as this
  // object lives. std::less<> lets find take a string_view without building a string.
  std::map<std::string, std::unique_ptr<KeyValueStore>, std::less<>> stores_;
};

// The two const queries are answered by the inner client without a line, since they ask for
// nothing to be done.
class LoggingAds final : public AdClient {
 public:
  LoggingAds(AdClient& inner, EventLog& log) : inner_(inner), log_(log) {}
  bool isIOS() const override { return inner_.isIOS(); }
  std::string defaultLocation() const override { return inner_.defaultLocation(); }
  void initialise(std::string_view appId, std::string_view appSignature) override;
  void cacheInterstitial(std::string_view location) override;
  void showInterstitial(std::string_view location) override;

 private:
  AdClient& inner_;
  EventLog& log_;
};

// Logs what the game asks for, not what comes back: the handler goes to the inner client as it is,
// so an authentication that succeeds writes no call line here.
class LoggingGameCenter final : public GameCenterClient {
 public:
  LoggingGameCenter(GameCenterClient& inner, EventLog& log) : inner_(inner), log_(log) {}
  bool isSupported() const override { return inner_.isSupported(); }
  void onAuthenticated(std::function<void()> handler) override { inner_.onAuthenticated(std::move(handler)); }
  void authenticateLocalPlayer() override;
  // Null when the inner client makes none; otherwise wrapped, so that the query's load is logged
  // with its board.
  std::unique_ptr<LeaderboardQuery> makeLeaderboardQuery() override;
  void reportScore(std::string_view board, double score) override;
  void reportAchievement(std::string_view id, int percent) override;
  void showLeaderboard(std::string_view board) override;

 private:
  GameCenterClient& inner_;
  EventLog& log_;
};

// Both handlers are moved on to the inner client unwrapped, so sign-ins and loaded scores arrive
// without passing the log.
class LoggingPlayGames final : public PlayGamesClient {
 public:
  LoggingPlayGames(PlayGamesClient& inner, EventLog& log) : inner_(inner), log_(log) {}
  void onSignedIn(std::function<void()> handler) override { inner_.onSignedIn(std::move(handler)); }
  void onScoresLoaded(std::function<void(const ScoresLoaded&)> handler) override {
    inner_.onScoresLoaded(std::move(handler));
  }
  void signIn() override;
  void loadScores(std::string_view board, std::string_view span, bool third) override;
  void submitScore(std::string_view board, double score) override;
  void unlock(std::string_view achievementId) override;
  void showAchievements() override;
  void showLeaderboard(std::string_view board) override;

 private:
  PlayGamesClient& inner_;
  EventLog& log_;
};

// The request is logged once, when the sheet is asked for. The ShareRequest is returned just as
// the inner sheet made it, so nothing done with it later is logged here.
class LoggingShare final : public ShareSheet {
 public:
  LoggingShare(ShareSheet& inner, EventLog& log) : inner_(inner), log_(log) {}
  bool isGenericShareAvailable() const override { return inner_.isGenericShareAvailable(); }
  std::shared_ptr<ShareRequest> shareGeneric(std::string_view subject, std::string_view message, bool option,
                                             const Picture& picture, double anchorX, double anchorY) override;

 private:
  ShareSheet& inner_;
  EventLog& log_;
};

}  // namespace qwel
