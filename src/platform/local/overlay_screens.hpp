// The local stand-ins' screens, drawn over the game with the scene's own art
// (the `localScreen`, `adCard` and `toast` elements): a leaderboard or
// achievements card, the ad stand-in card and a toast. A card is modal: while
// one shows, presses reach only it and the game underneath hears nothing.
// Cards stack: the last one shown is on top, and closing it shows the one below.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/local/local_screens.hpp"
#include "runtime/runtime.hpp"
#include "seams/sound.hpp"

namespace qwel {

constexpr double kToastMs = 4000;

class OverlayScreens final : public LocalScreens {
 public:
  // Throws std::out_of_range naming a missing element when the scene lacks the screens.
  OverlayScreens(Runtime& rt, Element& sceneRoot, SoundSystem& sound);

  void showLeaderboard(const std::string& title, const std::vector<LeaderboardRow>& rows) override;
  void showAchievements(const std::string& title, const std::vector<AchievementRow>& rows) override;
  int showCard(const std::string& title, const std::vector<std::string>& lines, bool local) override;
  void rewriteCard(int card, const std::string& title, const std::vector<std::string>& lines, bool local) override;
  void showInterstitial() override;
  void toast(const std::string& text) override;

  // Closes the card on top (Escape); false when none shows.
  bool closeTop();
  bool showing() const { return !cards_.empty(); }
  // What the card on top says, for tests: the title, then every line shown.
  std::vector<std::string> topText() const;

 private:
  struct Card {
    bool ad = false;
    std::string title;
    std::vector<std::string> lines;
    bool local = true;
    int id = 0;
  };
  void push(Card card);
  void present();

  Runtime& rt_;
  SoundSystem& sound_;
  Element& board_;
  Element& ad_;
  Element& toast_;
  std::vector<Element*> rows_;
  std::vector<Card> cards_;
  std::optional<TimerId> toastTimer_;
  int lastCard_ = 0;
};

}  // namespace qwel
