// The platform's game service: Game Center on iOS, Play Games on Android.
// Signing in, adopting a better score from the service, submitting new
// records, achievement progress and the leaderboard button.
#include <charconv>
#include <cmath>
#include <limits>

#include "game/game_scene.hpp"
#include "runtime/decimal_text.hpp"
#include "seams/achievements.hpp"
#include "services/game_config.hpp"

namespace qwel {

namespace {


// A display text counts as a number only when it is a plain decimal number
// (digits, optionally a point and more digits) whose value a double holds.
// The digits are checked by hand: the text comes from outside and may be of
// any length.
std::optional<double> plainDecimal(const std::string& text) {
  auto digitsFrom = [&](std::size_t i) {
    std::size_t j = i;
    while (j < text.size() && text[j] >= '0' && text[j] <= '9') ++j;
    return j;
  };
  std::size_t end = digitsFrom(0);
  if (end == 0) return std::nullopt;
  if (end < text.size() && text[end] == '.') {
    const std::size_t fraction = end + 1;
    end = digitsFrom(fraction);
    if (end == fraction) return std::nullopt;
  }
  if (end != text.size()) return std::nullopt;
  double value = 0;
  const auto result = parseDecimalText(text.data(), text.data() + text.size(), value, true);
  if (result.ec != std::errc() || result.ptr != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

}  // namespace

void GameScene::setupGameService() {
  if (IOS) gamekit = &platform_.gameCenter;
  _logged = false;
  if (IOS) {
    _leadName = "qwel";
    setupGameKit();
  } else {
    _leadName = gameConfig().playGamesLeaderboard;
    playGames = &platform_.playGames;
    playGames->onSignedIn([this] { onSignedIn(); });
    playGames->onScoresLoaded([this](const ScoresLoaded& n) { onScoresLoaded(n); });
    playGames->signIn();
  }
  rt_.input().onPress(_top.child("_gc"), [this] { mostraLeaderboard(); });
}

void GameScene::setupGameKit() {
  if (gamekit == nullptr || !gamekit->isSupported()) return;
  gamekit = &platform_.gameCenter;
  gamekit->onAuthenticated([this] { loginGameCenterOK(); });
  gamekit->authenticateLocalPlayer();
}

void GameScene::loginGameCenterOK() {
  platform_.console.log("LOGGATO");
  _logged = true;
  localGK = gamekit->makeLeaderboardQuery();
  if (!localGK) return;
  localGK->setLeaderboard(_leadName);
  localGK->loadScores([this] { getGCLocalScore(); });
}

void GameScene::getGCLocalScore() {
  // Any failure ends this handler silently: the record keeps its value.
  try {
    if (!localGK) return;
    const std::optional<double> score = localGK->localPlayerScore();
    if (!score || !std::isfinite(*score)) return;
    platform_.console.log("load " + labelText(*score));
    if (const double previous = record().value_or(0); *score >= previous) {
      storeRecord(*score);
      showOnLabel("txtRecord", labelText(*score));
      platform_.events.recordAdopted({rt_.now(), *score, previous});
    }
  } catch (const std::exception&) {
  }
}

void GameScene::onSignedIn() {
  platform_.console.log("loggato");
  _logged = true;
  playGames->loadScores(_leadName, "alltime", false);
}

void GameScene::onScoresLoaded(const ScoresLoaded& notice) {
  for (const ScoreEntry& e : notice.entries) {
    platform_.console.log("Score: " + e.displayScore + " (" + labelText(e.rawScore) + ")");
    platform_.console.log("Rank: " + e.displayRank + "(" + labelText(e.rank) + ")");
    platform_.console.log("Player: " + e.playerName + " (id=" + e.playerId + ")");
    platform_.console.log("Time: " + e.timestamp);
  }
  if (!notice.entries.empty()) {
    const std::optional<double> candidate = plainDecimal(notice.entries.back().displayScore);
    if (const double previous = record().value_or(0); candidate && *candidate > previous) {
      storeRecord(*candidate);
      showOnLabel("txtRecord", labelText(*candidate));
      platform_.events.recordAdopted({rt_.now(), *candidate, previous});
    }
  }
  platform_.console.log("Loaded " + std::to_string(notice.entries.size()) + " scores for board " + notice.board);
}

void GameScene::submitScore(std::int32_t score) {
  if (!_logged) return;
  if (IOS)
    submitScoreIOS(score);
  else
    playGames->submitScore(_leadName, score);
}

void GameScene::submitScoreIOS(std::int32_t score) {
  if (gamekit != nullptr) gamekit->reportScore(_leadName, score);
}

void GameScene::updateAchievement() {
  const double r = record().value_or(0);
  for (std::size_t i = 0; i < kAchievementMilestones.size(); ++i) {
    if (IOS) {
      if (gamekit == nullptr) return;
      // Whole percent, cut toward zero and not capped at 100.
      const double percent = std::trunc(r * 100 / kAchievementMilestones[i]);
      const double limit = std::numeric_limits<int>::max();
      gamekit->reportAchievement(kGameCenterAchievementIds[i], static_cast<int>(std::clamp(percent, -limit, limit)));
    } else if (r >= kAchievementMilestones[i]) {
      playGames->unlock(gameConfig().playGamesAchievements[i]);
    }
  }
}

void GameScene::mostraLeaderboard() {
  if (!_logged) return;
  if (IOS) {
    if (gamekit != nullptr) gamekit->showLeaderboard(_leadName);
  } else {
    playGames->showAchievements();
    playGames->showLeaderboard(_leadName);
  }
}

}  // namespace qwel
