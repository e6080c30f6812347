// The local stand-ins made together, as a front end uses them: one book, one
// set of screens, and the four clients that share them.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/local/local_services.hpp"
#include "platform/local/overlay_screens.hpp"

namespace qwel {

struct LocalServiceSet {
  std::unique_ptr<LocalBook> book;
  std::unique_ptr<OverlayScreens> screens;
  std::unique_ptr<LocalAdClient> ads;
  std::unique_ptr<LocalPlayGames> playGames;
  std::unique_ptr<LocalGameCenter> gameCenter;
  std::unique_ptr<LocalShareSheet> share;
};

// achievements: the ids of the Play Games achievements. dataFolder: where the local game service keeps its file (none: this run
// only). picturesFolder: where shared pictures are saved (empty: nowhere).
// today: the date of a submitted score. Throws std::out_of_range naming a missing
// element when the scene lacks the screens.
LocalServiceSet makeLocalServices(Runtime& rt, Element& sceneRoot, SoundSystem& sound, bool ios,
                                  LocalAchievements achievements,
                                  const std::optional<std::filesystem::path>& dataFolder,
                                  const std::filesystem::path& picturesFolder, Clipboard& clipboard,
                                  std::function<void(const std::string&)> warn, std::function<std::string()> today);

}  // namespace qwel
