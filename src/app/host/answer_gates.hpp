// The host's side of every seam that answers: the game registers its handlers
// here, never with the platform's client. An answer the client gives by
// itself is handed to the host as an input event at the present instant; the
// host records it and then delivers it here, as it does an answer from a
// script. So every answer a session hears passes one place, once.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/host/input_event.hpp"
#include "seams/devices.hpp"
#include "seams/picture.hpp"
#include "seams/services.hpp"

namespace qwel::host {

// The host's dispatch of an answer at the present instant.
using AnswerSink = std::function<void(InputEvent)>;

class GatedAccelerometer final : public Accelerometer {
 public:
  GatedAccelerometer(Accelerometer& inner, AnswerSink sink) : inner_(inner), sink_(std::move(sink)) {}
  void start(std::function<void(const AccelerometerReading&)> onReading) override;
  void deliver(double x);

 private:
  Accelerometer& inner_;
  AnswerSink sink_;
  std::function<void(const AccelerometerReading&)> listener_;
};

class GatedPictures final : public PictureLoader {
 public:
  // hold: keep what the loader gives until a picture event says the load
  // ended (a scripted run); otherwise a finished load is an event at once.
  GatedPictures(PictureLoader& inner, AnswerSink sink, bool hold) : inner_(inner), sink_(std::move(sink)), hold_(hold) {}
  void load(std::string_view path, std::function<void(const Picture&)> onComplete) override;
  // Ends the oldest pending load: with the event's picture, else the one the
  // loader gave, else (the loader gave none) a blank picture named by its file.
  void deliver(const InputEvent& e);

 private:
  struct Pending {
    std::string path;
    std::function<void(const Picture&)> onComplete;
    std::optional<Picture> held;
  };
  PictureLoader& inner_;
  AnswerSink sink_;
  bool hold_;
  std::vector<std::shared_ptr<Pending>> pending_;
};

class GatedGameCenter final : public GameCenterClient {
 public:
  GatedGameCenter(GameCenterClient& inner, AnswerSink sink) : inner_(inner), sink_(std::move(sink)) {}
  bool isSupported() const override { return inner_.isSupported(); }
  void onAuthenticated(std::function<void()> handler) override;
  void authenticateLocalPlayer() override { inner_.authenticateLocalPlayer(); }
  std::unique_ptr<LeaderboardQuery> makeLeaderboardQuery() override;
  void reportScore(std::string_view board, double score) override { inner_.reportScore(board, score); }
  void reportAchievement(std::string_view id, int percent) override { inner_.reportAchievement(id, percent); }
  void showLeaderboard(std::string_view board) override { inner_.showLeaderboard(board); }

  void deliverAuthenticated();
  // Ends the latest score load not yet ended (nothing when none is loading).
  void deliverScore(std::optional<double> score);

  struct Load {
    std::function<void()> onLoaded;
    std::optional<double> score;
    bool done = false;
  };

 private:
  friend class GatedQuery;
  GameCenterClient& inner_;
  AnswerSink sink_;
  std::function<void()> authenticated_;
  std::shared_ptr<Load> pending_;
};

class GatedPlayGames final : public PlayGamesClient {
 public:
  GatedPlayGames(PlayGamesClient& inner, AnswerSink sink) : inner_(inner), sink_(std::move(sink)) {}
  void onSignedIn(std::function<void()> handler) override;
  void onScoresLoaded(std::function<void(const ScoresLoaded&)> handler) override;
  void signIn() override { inner_.signIn(); }
  void loadScores(std::string_view board, std::string_view span, bool third) override {
    inner_.loadScores(board, span, third);
  }
  void submitScore(std::string_view board, double score) override { inner_.submitScore(board, score); }
  void unlock(std::string_view id) override { inner_.unlock(id); }
  void showAchievements() override { inner_.showAchievements(); }
  void showLeaderboard(std::string_view board) override { inner_.showLeaderboard(board); }

  void deliverSignedIn();
  // The client's own notice when the event has it; else entry k of the
  // script's texts is ranked k, played by "playerk" (id "sim-k"), stamped "0".
  void deliverScores(const InputEvent& e);

 private:
  PlayGamesClient& inner_;
  AnswerSink sink_;
  std::function<void()> signedIn_;
  std::function<void(const ScoresLoaded&)> scoresLoaded_;
};

class GatedShare final : public ShareSheet {
 public:
  GatedShare(ShareSheet& inner, AnswerSink sink) : inner_(inner), sink_(std::move(sink)) {}
  bool isGenericShareAvailable() const override { return inner_.isGenericShareAvailable(); }
  std::shared_ptr<ShareRequest> shareGeneric(std::string_view subject, std::string_view message, bool option,
                                             const Picture& picture, double anchorX, double anchorY) override;
  // The dialog of the last request posts its notice.
  void deliverDone();

 private:
  ShareSheet& inner_;
  AnswerSink sink_;
  // Kept alive by the sheet, as a dialog on screen is.
  std::shared_ptr<PostableShareRequest> last_;
  std::shared_ptr<ShareRequest> lastInner_;
};

}  // namespace qwel::host
