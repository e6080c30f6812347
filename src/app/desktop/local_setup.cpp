#include "app/desktop/local_setup.hpp"

#include <SDL.h>

#include <cstdlib>
#include <ctime>

namespace qwel::desktop {

bool SdlClipboard::setText(std::string_view text) { return SDL_SetClipboardText(std::string(text).c_str()) == 0; }

std::string today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char buf[16];
  std::strftime(buf, sizeof buf, "%Y-%m-%d", &local);
  return buf;
}

std::filesystem::path picturesFolder(const std::filesystem::path& fallback) {
  std::error_code ec;
  if (const char* xdg = std::getenv("XDG_PICTURES_DIR"); xdg != nullptr && *xdg != '\0') return xdg;
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    const std::filesystem::path pictures = std::filesystem::path(home) / "Pictures";
    if (std::filesystem::is_directory(pictures, ec)) return pictures;
  }
  return fallback;
}

}  // namespace qwel::desktop
