// The desktop's platform services: the local stand-ins, their screens drawn
// over the game, the system clipboard and a folder for shared pictures.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/local/local_services.hpp"
#include "platform/local/overlay_screens.hpp"

namespace qwel::desktop {

struct LocalServiceSet {
  std::unique_ptr<LocalBook> book;
  std::unique_ptr<OverlayScreens> screens;
  std::unique_ptr<Clipboard> clipboard;
  std::unique_ptr<LocalAdClient> ads;
  std::unique_ptr<LocalPlayGames> playGames;
  std::unique_ptr<LocalGameCenter> gameCenter;
  std::unique_ptr<LocalShareSheet> share;
};

// dataFolder: where the local game service keeps its file (none: this run
// only). picturesFolder: where shared pictures are saved (empty: nowhere).
// useClipboard: whether shares reach the system clipboard. answered: told of
// every answer the stand-ins give (for replays).
LocalServiceSet makeLocalServices(Runtime& rt, Element& sceneRoot, SoundSystem& sound, bool ios,
                                  const std::optional<std::filesystem::path>& dataFolder,
                                  const std::filesystem::path& picturesFolder, bool useClipboard,
                                  std::function<void(const std::string&)> warn, AnswerLog answered);

// The user's pictures folder ($XDG_PICTURES_DIR, else ~/Pictures when it
// exists), else the fallback.
std::filesystem::path picturesFolder(const std::filesystem::path& fallback);

}  // namespace qwel::desktop
