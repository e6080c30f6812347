// The build's configuration values (config/qwel.json, validated when the
// build is configured): the ad network's ids, the Play Games ids and the
// store links, and the online board's address when there is one.
#pragma once

#include <array>
#include <string>

namespace qwel {

struct AdIds {
  std::string appId;
  std::string appSignature;
};

struct GameConfig {
  AdIds iosAds;
  AdIds androidAds;
  std::string playGamesLeaderboard;
  std::array<std::string, 5> playGamesAchievements;  // 15, 30, 50, 75, 99 potions
  std::string iosStoreLink;
  std::string androidStoreLink;
  std::string board;  // empty: no online board
};

const GameConfig& gameConfig();

}  // namespace qwel
