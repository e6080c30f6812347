#include "app/desktop/local_setup.hpp"

#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <ctime>

#include "services/game_config.hpp"

namespace qwel::desktop {

namespace {

class SdlClipboard final : public Clipboard {
 public:
  bool setText(std::string_view text) override { return SDL_SetClipboardText(std::string(text).c_str()) == 0; }
};

// A share that goes nowhere (a run that only computes a script's timing).
class NoClipboard final : public Clipboard {
 public:
  bool setText(std::string_view) override { return true; }
};

std::string today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char buf[16];
  std::strftime(buf, sizeof buf, "%Y-%m-%d", &local);
  return buf;
}

}  // namespace

std::filesystem::path picturesFolder(const std::filesystem::path& fallback) {
  std::error_code ec;
  if (const char* xdg = std::getenv("XDG_PICTURES_DIR"); xdg != nullptr && *xdg != '\0') return xdg;
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    const std::filesystem::path pictures = std::filesystem::path(home) / "Pictures";
    if (std::filesystem::is_directory(pictures, ec)) return pictures;
  }
  return fallback;
}

LocalServiceSet makeLocalServices(Runtime& rt, Element& root, SoundSystem& sound, bool ios,
                                  const std::optional<std::filesystem::path>& dataFolder,
                                  const std::filesystem::path& pictures, bool useClipboard,
                                  std::function<void(const std::string&)> warn, AnswerLog answered) {
  LocalServiceSet s;
  s.book = std::make_unique<LocalBook>(dataFolder ? *dataFolder / "local-services.json" : std::filesystem::path(), warn,
                                       today);
  s.screens = std::make_unique<OverlayScreens>(rt, root, sound);
  if (useClipboard)
    s.clipboard = std::make_unique<SdlClipboard>();
  else
    s.clipboard = std::make_unique<NoClipboard>();
  s.ads = std::make_unique<LocalAdClient>(ios, *s.screens);
  s.playGames = std::make_unique<LocalPlayGames>(rt.timers(), *s.book, *s.screens,
                                                 LocalAchievements{gameConfig().playGamesAchievements});
  s.gameCenter = std::make_unique<LocalGameCenter>(rt.timers(), *s.book, *s.screens);
  s.share = std::make_unique<LocalShareSheet>(rt.timers(), *s.clipboard, *s.screens, pictures, warn);
  s.playGames->answered = answered;
  s.gameCenter->answered = answered;
  s.share->answered = answered;
  return s;
}

}  // namespace qwel::desktop
