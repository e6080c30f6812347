// The game service's five achievements: how many potions each asks for, and
// their Game Center ids (the Play Games ids come from the build's
// configuration). The game reports progress against them and a local
// stand-in titles them.
#pragma once

#include <array>

namespace qwel {

inline constexpr std::array<int, 5> kAchievementMilestones{15, 30, 50, 75, 99};
inline constexpr std::array<const char*, 5> kGameCenterAchievementIds{"15potions", "30potions", "50potions",
                                                                      "75potions", "99potions"};

}  // namespace qwel
