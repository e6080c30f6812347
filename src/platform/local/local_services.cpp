/*
 * Answers platform-service calls from the local book and shows the results on the local screens.
 * Scores, progress and unlocks go straight to the book, which saves them, while sign-ins, score
 * loads and share results are reported through timers, as a caller would get them from a service
 * that takes time. Book, screens and timers are held by reference and must outlive the clients.
 * Shared pictures are written to disk under a fresh name.
 */
#include "platform/local/local_services.hpp"

#include <fstream>

#include "platform/png/png_file.hpp"
#include "runtime/number_text.hpp"
#include "runtime/time.hpp"
#include "seams/achievements.hpp"

namespace qwel {

namespace {

std::string titleFor(int milestone) { return "Mix " + std::to_string(milestone) + " potions"; }

}  // namespace

LocalPlayGames::LocalPlayGames(Timers& timers, LocalBook& book, LocalScreens& screens, LocalAchievements achievements)
    : timers_(timers), book_(book), screens_(screens), achievements_(std::move(achievements)) {}

void LocalPlayGames::signIn() {
  // The callback is looked up when the timer fires, so one set after signIn() is still called, and
  // having none is fine.
  timers_.after(kLocalSignInMs, [this] {
    if (signedIn_) signedIn_();
  });
}

void LocalPlayGames::loadScores(std::string_view board, std::string_view, bool) {
  // The local player's best is the one entry of this device's leaderboard.
  ScoresLoaded notice{std::string(board), {}};
  // Without a score the notice goes out with no entries. leaderboard(1, "") has a row here because
  // bestScore() found a score, and both pick the earliest of equal bests, so the date belongs to
  // the score.
  if (const auto best = book_.bestScore())
    notice.entries.push_back({numberText(*best), *best, "1", 1, kLocalPlayer, "local", book_.leaderboard(1, "")[0].date});
  timers_.after(0, [this, notice] {
    if (loaded_) loaded_(notice);
  });
}

void LocalPlayGames::submitScore(std::string_view, double score) { book_.addScore(score); }
void LocalPlayGames::unlock(std::string_view id) { book_.unlock(std::string(id)); }

void LocalPlayGames::showAchievements() {
  std::vector<AchievementRow> rows;
  for (std::size_t i = 0; i < achievements_.ids.size(); ++i) {
    const bool done = book_.unlocked(achievements_.ids[i]);
    // Ids and milestones are matched by index, so both lists must keep the same order and there
    // may be no more ids than milestones. The percent comes from the unlock alone: 0 or 100.
    rows.push_back({titleFor(kAchievementMilestones[i]), done ? 100 : 0, done});
  }
  screens_.showAchievements("Achievements (local)", rows);
}

void LocalPlayGames::showLeaderboard(std::string_view) {
  screens_.showLeaderboard("Leaderboard (local)", book_.leaderboard(10, kLocalPlayer));
}

// The score is a snapshot: empty until the timer of loadScores() fires, and not changed by later
// submissions until the next load. The timer holds this object's address, so the query must stay
// alive until then.
class LocalQuery final : public LeaderboardQuery {
 public:
  LocalQuery(Timers& timers, LocalBook& book) : timers_(timers), book_(book) {}
  void setLeaderboard(std::string_view) override {}
  void loadScores(std::function<void()> onLoaded) override {
    timers_.after(0, [this, onLoaded = std::move(onLoaded)] {
      score_ = book_.bestScore();
      if (onLoaded) onLoaded();
    });
  }
  std::optional<double> localPlayerScore() const override { return score_; }

 private:
  Timers& timers_;
  LocalBook& book_;
  std::optional<double> score_;
};

LocalGameCenter::LocalGameCenter(Timers& timers, LocalBook& book, LocalScreens& screens)
    : timers_(timers), book_(book), screens_(screens) {}

void LocalGameCenter::authenticateLocalPlayer() {
  timers_.after(kLocalSignInMs, [this] {
    if (authenticated_) authenticated_();
  });
}

std::unique_ptr<LeaderboardQuery> LocalGameCenter::makeLeaderboardQuery() {
  return std::make_unique<LocalQuery>(timers_, book_);
}

void LocalGameCenter::reportScore(std::string_view, double score) { book_.addScore(score); }
void LocalGameCenter::reportAchievement(std::string_view id, int percent) { book_.reportPercent(std::string(id), percent); }

void LocalGameCenter::showLeaderboard(std::string_view) {
  screens_.showLeaderboard("Leaderboard (local)", book_.leaderboard(10, kLocalPlayer));
}

void LocalAdClient::showInterstitial(std::string_view) {
  if (!cached_) return;  // nothing pre-loaded: nothing to show
  // One cached ad serves one showing; a further call returns above until cached_ is set again.
  cached_ = false;
  screens_.showInterstitial();
}

LocalShareSheet::LocalShareSheet(Timers& timers, Clipboard& clipboard, LocalScreens& screens,
                                 std::filesystem::path pictures, Warn warn)
    : timers_(timers), clipboard_(clipboard), screens_(screens), pictures_(std::move(pictures)), warn_(std::move(warn)) {}

std::shared_ptr<ShareRequest> LocalShareSheet::shareGeneric(std::string_view subject, std::string_view message, bool,
                                                            const Picture& picture, double, double) {
  const bool copied = clipboard_.setText(std::string(subject) + ": " + std::string(message));
  const auto saved = savePicture(picture, pictures_);
  // An empty folder means that saving is turned off, so it raises no warning, though the toast
  // still says that no picture was saved.
  if (!saved && !pictures_.empty()) warn_("could not save the share picture in " + pictures_.string());
  std::string toast = "Local share: ";
  toast += copied ? "message copied to the clipboard" : "the clipboard is not available";
  toast += saved ? ", picture saved to " + saved->string() : ", the picture could not be saved";
  screens_.toast(toast);
  // The timer keeps its own shared pointer, so the request is still there to post even if the
  // caller has dropped it.
  auto request = std::make_shared<PostableShareRequest>();
  // The "dialog" reports back once the player has seen the toast.
  timers_.after(1500, [request] { request->post(); });
  return request;
}

namespace {
// Written beside the target and renamed into place, so that no one finds half
// a picture. Not synced: a share picture need not outlive a crash, and the
// frame loop waits while it is written.
bool writeWhole(const std::filesystem::path& target, const std::string& bytes) {
  std::filesystem::path part = target;
  part += ".part";
  std::error_code ec;
  {
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so a full disk shows in the test below instead of going
    // unnoticed in the destructor.
    out.close();
    if (!out) {
      std::filesystem::remove(part, ec);
      return false;
    }
  }
  std::filesystem::rename(part, target, ec);
  if (!ec) return true;
  std::filesystem::remove(part, ec);
  return false;
}
}  // namespace

std::optional<std::filesystem::path> savePicture(const Picture& picture, const std::filesystem::path& folder) {
  if (folder.empty() || !picture.rgba || picture.width <= 0 || picture.height <= 0) return std::nullopt;
  std::error_code ec;
  // The error code is not examined here: if the folder could not be made, writeWhole() fails below
  // and the result is nullopt.
  std::filesystem::create_directories(folder, ec);
  std::filesystem::path target = folder / "qwel-share.png";
  // Counts up from 2 to the first free name, so earlier pictures are kept: with qwel-share.png and
  // qwel-share-2.png present, the next is qwel-share-3.png.
  for (int n = 2; std::filesystem::exists(target); ++n) target = folder / ("qwel-share-" + std::to_string(n) + ".png");
  const std::optional<std::string> bytes = png::encodePng(png::Image{picture.width, picture.height, *picture.rgba});
  if (!bytes || !writeWhole(target, *bytes)) return std::nullopt;
  return target;
}

}  // namespace qwel
