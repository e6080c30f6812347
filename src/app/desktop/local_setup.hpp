// What the desktop adds to the local stand-ins: the system clipboard, a
// folder for shared pictures and today's date.
#pragma once

#include <filesystem>
#include <string>

#include "platform/local/local_screens.hpp"

namespace qwel::desktop {

class SdlClipboard final : public Clipboard {
 public:
  bool setText(std::string_view text) override;
};

// The user's pictures folder ($XDG_PICTURES_DIR, else ~/Pictures when it
// exists), else the fallback.
std::filesystem::path picturesFolder(const std::filesystem::path& fallback);

// "2026-12-23", in local time.
std::string today();

}  // namespace qwel::desktop
