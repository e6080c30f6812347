// The online board behind the game-service seam: it answers as the Play
// Games client (or, on the iOS side, the Game Center client) does. Sign-in,
// score and achievement reports stay with the local stand-in, which keeps
// this device's own book as before; the player's best comes from the board's
// verified record (the local stand-in answers when the board cannot); the
// leaderboard button shows the online board, with ranks and names and the
// player's own row marked, and the achievements the board has verified.
// Answers come from poll(), inside the frame, through the handlers the host
// registered, so the host dispatches and records each at its instant.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/board/board_client.hpp"
#include "platform/local/local_services.hpp"
#include "seams/services.hpp"

namespace qwel::board {

constexpr long kBoardRows = 10;  // rows of a card

// What a session against a board that gave it no ticket says, once.
constexpr const char* kUnrankedToast = "Not ranked: the online board cannot be reached, the scores stay on this device";

// The card's lines: the top rows, and below a gap the player's neighbours
// when the player stands below them. The player's own row is marked.
std::vector<std::string> boardLines(const BoardView& view, const std::string& player, std::size_t rows);

// The cards both services show.
class BoardCards {
 public:
  BoardCards(BoardClient& board, LocalBook& book, LocalScreens& screens, LocalAchievements achievements)
      : board_(board), book_(book), screens_(screens), achievements_(std::move(achievements)) {}
  void showLeaderboard();
  void showAchievements();

 private:
  std::vector<std::string> achievementLines() const;
  BoardClient& board_;
  LocalBook& book_;
  LocalScreens& screens_;
  LocalAchievements achievements_;
};

class BoardPlayGames final : public PlayGamesClient {
 public:
  BoardPlayGames(BoardClient& board, PlayGamesClient& local, BoardCards& cards)
      : board_(board), local_(local), cards_(cards) {}
  void onSignedIn(std::function<void()> handler) override { local_.onSignedIn(std::move(handler)); }
  void onScoresLoaded(std::function<void(const ScoresLoaded&)> handler) override;
  void signIn() override { local_.signIn(); }
  void loadScores(std::string_view board, std::string_view span, bool third) override;
  void submitScore(std::string_view board, double score) override { local_.submitScore(board, score); }
  void unlock(std::string_view id) override { local_.unlock(id); }
  void showAchievements() override { cards_.showAchievements(); }
  void showLeaderboard(std::string_view) override { cards_.showLeaderboard(); }

 private:
  BoardClient& board_;
  PlayGamesClient& local_;
  BoardCards& cards_;
  std::function<void(const ScoresLoaded&)> loaded_;
};

class BoardGameCenter final : public GameCenterClient {
 public:
  BoardGameCenter(BoardClient& board, GameCenterClient& local, BoardCards& cards)
      : board_(board), local_(local), cards_(cards) {}
  bool isSupported() const override { return true; }
  void onAuthenticated(std::function<void()> handler) override { local_.onAuthenticated(std::move(handler)); }
  void authenticateLocalPlayer() override { local_.authenticateLocalPlayer(); }
  std::unique_ptr<LeaderboardQuery> makeLeaderboardQuery() override;
  void reportScore(std::string_view board, double score) override { local_.reportScore(board, score); }
  void reportAchievement(std::string_view id, int percent) override { local_.reportAchievement(id, percent); }
  void showLeaderboard(std::string_view) override { cards_.showLeaderboard(); }

 private:
  BoardClient& board_;
  GameCenterClient& local_;
  BoardCards& cards_;
};

}  // namespace qwel::board
