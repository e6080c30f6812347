/*
 * Keeps the cards in a vector used as a stack and draws just its last entry, so one set of scene
 * elements serves however many cards are open. Opening, closing or rewriting the top card ends in
 * present(), which sets the elements and the modal target from that entry. The toast stands apart:
 * it has its own element and timer, and never touches the stack or the modal target.
 */
#include "platform/local/overlay_screens.hpp"

#include <algorithm>
#include <cmath>

#include "runtime/number_text.hpp"

namespace qwel {

namespace {

// Splits a toast into at most three lines at its ": " and ", " joins.
std::vector<std::string> toastLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t cut = text.find(", ", start);
    const std::size_t colon = text.find(": ", start);
    // The earlier join wins, and a colon stays with its line while a comma is dropped. With two
    // lines taken, the rest goes whole into the third: "Copied, saved: a, b" gives "Copied",
    // "saved:" and "a, b".
    if (colon != std::string::npos && (cut == std::string::npos || colon < cut)) cut = colon;
    if (cut == std::string::npos || lines.size() == 2) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, cut - start + (text[cut] == ':' ? 1 : 0)));
    start = cut + 2;
  }
  return lines;
}

}  // namespace

OverlayScreens::OverlayScreens(Runtime& rt, Element& root, SoundSystem& sound)
    : rt_(rt), sound_(sound), board_(root.child("localScreen")), ad_(root.child("adCard")), toast_(root.child("toast")) {
  // The scene sets how many rows there are: counting stops at the first missing number, so with
  // row1, row2 and row4 two are used.
  for (int i = 1;; ++i) {
    Element* row = board_.find("row" + std::to_string(i));
    if (row == nullptr) break;
    rows_.push_back(row);
  }
  rt_.input().onClick(board_.child("close"), [this] { closeTop(); });
  rt_.input().onClick(ad_.child("close"), [this] { closeTop(); });
}

std::vector<std::string> leaderboardLines(const std::vector<LeaderboardRow>& rows) {
  std::vector<std::string> lines;
  for (const LeaderboardRow& r : rows)
    lines.push_back(std::to_string(r.rank) + ".   " + numberText(r.score) + (r.score == 1 ? " potion" : " potions") +
                    "   " + r.date);
  if (lines.empty()) lines.push_back("No scores yet.");
  return lines;
}

void OverlayScreens::showLeaderboard(const std::string& title, const std::vector<LeaderboardRow>& rows) {
  // local keeps its default of true here, so present() shows the badge.
  push(Card{false, title, leaderboardLines(rows)});
}

int OverlayScreens::showCard(const std::string& title, const std::vector<std::string>& lines, bool local) {
  push(Card{false, title, lines, local});
  return cards_.back().id;
}

void OverlayScreens::rewriteCard(int card, const std::string& title, const std::vector<std::string>& lines, bool local) {
  // The id of a card already closed matches nothing, so a late rewrite is dropped. A covered card
  // changes unseen and is drawn when it comes to the top.
  for (Card& c : cards_)
    if (c.id == card && !c.ad) {
      c.title = title;
      c.lines = lines;
      c.local = local;
      if (&c == &cards_.back()) present();
      return;
    }
}

void OverlayScreens::showAchievements(const std::string& title, const std::vector<AchievementRow>& rows) {
  Card card{false, title, {}};
  for (const AchievementRow& a : rows)
    card.lines.push_back(a.title + "   " + (a.unlocked ? std::string("unlocked") : std::to_string(std::min(a.percent, 100)) + "%"));
  push(std::move(card));
}

void OverlayScreens::showInterstitial() {
  // The game's sound is silent while the card shows.
  sound_.setVolume(0, 0);
  push({true, "Advertisement stand-in", {}});
}

void OverlayScreens::toast(const std::string& text) {
  const std::vector<std::string> lines = toastLines(text);
  for (std::size_t i = 0; i < 3; ++i)
    toast_.child("line" + std::to_string(i + 1)).setText(i < lines.size() ? lines[i] : std::string());
  toast_.setVisible(true);
  // Without this, a toast at 0 ms would hide one shown at 3000 ms when its own timer ran out at
  // 4000, not 7000.
  if (toastTimer_) rt_.timers().cancel(*toastTimer_);
  toastTimer_ = rt_.timers().after(kToastMs, [this] { toast_.setVisible(false); });
}

void OverlayScreens::push(Card card) {
  // Ids start at 1 and are not reused when a card closes.
  card.id = ++lastCard_;
  cards_.push_back(std::move(card));
  present();
}

bool OverlayScreens::closeTop() {
  if (cards_.empty()) return false;
  if (cards_.back().ad) sound_.setVolume(1, 0);
  cards_.pop_back();
  present();
  return true;
}

void OverlayScreens::present() {
  board_.setVisible(false);
  ad_.setVisible(false);
  if (cards_.empty()) {
    rt_.input().setModal(nullptr);
    return;
  }
  const Card& top = cards_.back();
  Element& shown = top.ad ? ad_ : board_;
  if (!top.ad) {
    board_.child("title").setText(top.title);
    board_.child("badge").setVisible(top.local);
    // Rows past the card's last line are blanked, or they would keep the previous card's text.
    for (std::size_t i = 0; i < rows_.size(); ++i) rows_[i]->setText(i < top.lines.size() ? top.lines[i] : std::string());
  }
  shown.setVisible(true);
  rt_.input().setModal(&shown);
}

std::vector<std::string> OverlayScreens::topText() const {
  if (cards_.empty()) return {};
  std::vector<std::string> out{cards_.back().title};
  out.insert(out.end(), cards_.back().lines.begin(), cards_.back().lines.end());
  return out;
}

}  // namespace qwel
