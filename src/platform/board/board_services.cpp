#include "platform/board/board_services.hpp"

#include <algorithm>

#include "runtime/number_text.hpp"
#include "seams/achievements.hpp"

namespace qwel::board {

namespace {

constexpr const char* kTitle = "QWEL board (online)";

std::string potions(double score) { return numberText(score) + (score == 1 ? " potion" : " potions"); }

// At most this many characters of a name fit on a row beside the rest.
constexpr std::size_t kNameChars = 12;

// The first n characters of a UTF-8 text, cut at a character's start.
std::string firstChars(const std::string& text, std::size_t n) {
  std::size_t i = 0;
  for (std::size_t chars = 0; i < text.size(); ++i)
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && chars++ == n) break;
  return text.substr(0, i);
}

std::string lineOf(const BoardEntry& e, const std::string& player) {
  std::string name = e.name.empty() ? "Player " + e.player.substr(0, 4) : e.name;
  // The board refuses such names; one that comes anyway is not drawn as it is.
  for (char& c : name)
    if (static_cast<unsigned char>(c) < ' ' || c == 127) c = '?';
  if (const std::string cut = firstChars(name, kNameChars); cut.size() < name.size()) name = cut + "..";
  const std::string row = std::to_string(e.rank) + ".  " + name;
  if (!player.empty() && e.player == player) return "> " + row + " (you)  " + potions(e.score);
  return row + "  " + potions(e.score);
}

}  // namespace

std::vector<std::string> boardLines(const BoardView& view, const std::string& player, std::size_t rows) {
  std::vector<std::string> lines;
  const bool inTop = std::any_of(view.top.begin(), view.top.end(), [&](const BoardEntry& e) { return e.player == player; });
  std::vector<BoardEntry> below;
  if (!inTop)
    for (const BoardEntry& e : view.around)
      if (view.top.empty() || e.rank > view.top.back().rank) below.push_back(e);
  // Room for the neighbours and the gap above them.
  const std::size_t topRows = below.empty() ? rows : rows - std::min(rows, below.size() + 1);
  for (std::size_t i = 0; i < view.top.size() && i < topRows; ++i) lines.push_back(lineOf(view.top[i], player));
  if (!below.empty()) {
    lines.push_back("...");
    for (const BoardEntry& e : below)
      if (lines.size() < rows) lines.push_back(lineOf(e, player));
  }
  if (lines.empty()) lines.push_back("No scores yet.");
  return lines;
}

void BoardCards::showLeaderboard() {
  // The card shows at once; the board's answer fills it in.
  const int card = screens_.showCard(kTitle, {"Loading..."}, false);
  board_.loadBoard(kBoardRows, [this, card](const std::optional<BoardView>& view) {
    if (view) {
      const std::string me = board_.credentials() ? board_.credentials()->player : std::string();
      // The player's best game that the board keeps off for review, on a row of its own.
      const std::vector<double>& waiting = board_.verified().underReview;
      std::vector<std::string> lines = boardLines(*view, me, waiting.empty() ? kBoardRows : kBoardRows - 1);
      if (!waiting.empty()) lines.push_back(potions(waiting.front()) + ": under review");
      return screens_.rewriteCard(card, kTitle, lines, false);
    }
    std::vector<std::string> lines = leaderboardLines(book_.leaderboard(kBoardRows - 1, kLocalPlayer));
    lines.insert(lines.begin(), "The board cannot be reached; this device's scores:");
    screens_.rewriteCard(card, "Leaderboard (local)", lines, true);
  });
}

std::vector<std::string> BoardCards::achievementLines() const {
  std::vector<std::string> lines;
  const std::vector<std::string>& verified = board_.verified().achievements;
  for (std::size_t i = 0; i < achievements_.ids.size(); ++i) {
    const bool done = std::find(verified.begin(), verified.end(), achievements_.ids[i]) != verified.end();
    lines.push_back("Mix " + std::to_string(kAchievementMilestones[i]) + " potions   " + (done ? "unlocked" : "not yet"));
  }
  return lines;
}

void BoardCards::showAchievements() {
  const int card = screens_.showCard("Achievements (online)", achievementLines(), false);
  board_.refresh([this, card](const std::optional<PlayerRecord>& r) {
    if (r) screens_.rewriteCard(card, "Achievements (online)", achievementLines(), false);
  });
}

void BoardPlayGames::onScoresLoaded(std::function<void(const ScoresLoaded&)> handler) {
  loaded_ = handler;
  local_.onScoresLoaded(std::move(handler));
}

void BoardPlayGames::loadScores(std::string_view board, std::string_view span, bool third) {
  // The player's verified best, the one entry; the local stand-in answers
  // when the board cannot.
  board_.refresh([this, board = std::string(board), span = std::string(span), third](const std::optional<PlayerRecord>& r) {
    if (!r) return local_.loadScores(board, span, third);
    ScoresLoaded notice{board, {}};
    if (r->best) {
      const std::string rank = r->rank ? std::to_string(*r->rank) : std::string("-");
      notice.entries.push_back({numberText(*r->best), *r->best, rank, static_cast<double>(r->rank.value_or(0)),
                                r->name.empty() ? std::string("You") : r->name, r->player, ""});
    }
    if (loaded_) loaded_(notice);
  });
}

namespace {

class BoardQuery final : public LeaderboardQuery {
 public:
  BoardQuery(BoardClient& board, std::unique_ptr<LeaderboardQuery> local) : board_(board), local_(std::move(local)) {}
  void setLeaderboard(std::string_view board) override {
    if (local_) local_->setLeaderboard(board);
  }
  void loadScores(std::function<void()> onLoaded) override {
    board_.refresh([this, onLoaded = std::move(onLoaded)](const std::optional<PlayerRecord>& r) {
      if (r || !local_) {
        fromBoard_ = true;
        score_ = r ? r->best : std::nullopt;
        if (onLoaded) onLoaded();
        return;
      }
      fromBoard_ = false;
      local_->loadScores(onLoaded);
    });
  }
  std::optional<double> localPlayerScore() const override {
    return fromBoard_ ? score_ : (local_ ? local_->localPlayerScore() : std::nullopt);
  }

 private:
  BoardClient& board_;
  std::unique_ptr<LeaderboardQuery> local_;
  bool fromBoard_ = true;
  std::optional<double> score_;
};

}  // namespace

std::unique_ptr<LeaderboardQuery> BoardGameCenter::makeLeaderboardQuery() {
  return std::make_unique<BoardQuery>(board_, local_.makeLeaderboardQuery());
}

}  // namespace qwel::board
