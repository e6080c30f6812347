/*
 * Builds the shared book and screens first and then the clients that work on them, and hands all
 * of it to the caller as one set.
 */
#include "platform/local/local_service_set.hpp"

namespace qwel {

LocalServiceSet makeLocalServices(Runtime& rt, Element& root, SoundSystem& sound, bool ios,
                                  LocalAchievements achievements,
                                  const std::optional<std::filesystem::path>& dataFolder,
                                  const std::filesystem::path& pictures, Clipboard& clipboard,
                                  std::function<void(const std::string&)> warn, std::function<std::string()> today) {
  // The parts live on the heap, so moving the set moves only pointers and the references between
  // the parts stay valid. Members are destroyed in reverse order of declaration, so the clients go
  // before the screens and the book they use.
  LocalServiceSet s;
  s.book = std::make_unique<LocalBook>(dataFolder ? *dataFolder / "local-services.json" : std::filesystem::path(), warn,
                                       std::move(today));
  s.screens = std::make_unique<OverlayScreens>(rt, root, sound);
  s.ads = std::make_unique<LocalAdClient>(ios, *s.screens);
  s.playGames = std::make_unique<LocalPlayGames>(rt.timers(), *s.book, *s.screens,
                                                 std::move(achievements));
  s.gameCenter = std::make_unique<LocalGameCenter>(rt.timers(), *s.book, *s.screens);
  s.share = std::make_unique<LocalShareSheet>(rt.timers(), clipboard, *s.screens, pictures, warn);
  return s;
}

}  // namespace qwel
