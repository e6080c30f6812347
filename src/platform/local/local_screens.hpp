// What the local stand-ins for the platform services show the player. A front
// end draws these over the game, in the game's style, and labels each of them
// as local: they never pretend to be Game Center, Play Games, an ad network or
// a system share sheet.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qwel {

struct LeaderboardRow {
  int rank = 0;
  double score = 0;
  std::string player;
  std::string date;
};

struct AchievementRow {
  std::string title;  // "Mix 15 potions"
  int percent = 0;    // progress, 0..100 (shown capped)
  bool unlocked = false;
};

class LocalScreens {
 public:
  virtual ~LocalScreens() = default;
  virtual void showLeaderboard(const std::string& title, const std::vector<LeaderboardRow>& rows) = 0;
  virtual void showAchievements(const std::string& title, const std::vector<AchievementRow>& rows) = 0;
  // A card of plain lines; local: it shows what this device keeps (and is
  // badged so), not what a service elsewhere (the online board) answered.
  // Returns its number, by which an answer that comes later rewrites it.
  virtual int showCard(const std::string& title, const std::vector<std::string>& lines, bool local) = 0;
  virtual void rewriteCard(int card, const std::string& title, const std::vector<std::string>& lines, bool local) = 0;
  // A full-screen card standing in for an interstitial ad.
  virtual void showInterstitial() = 0;
  // A short notice at the bottom of the screen.
  virtual void toast(const std::string& text) = 0;
};

// A leaderboard's rows as the local cards show them: "1.   3 potions   2026-12-23".
std::vector<std::string> leaderboardLines(const std::vector<LeaderboardRow>& rows);

class Clipboard {
 public:
  virtual ~Clipboard() = default;
  virtual bool setText(std::string_view text) = 0;
};

}  // namespace qwel
