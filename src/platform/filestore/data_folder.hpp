// The user's data folder for the game, by the XDG base-directory rule:
// $XDG_DATA_HOME/qwel/qwel, else ~/.local/share/qwel/qwel. An empty or
// relative XDG_DATA_HOME counts as unset, as the rule says.
#pragma once

#include <filesystem>
#include <optional>

namespace qwel {

// From the two variables' values (null when unset); nothing when neither
// gives an absolute folder.
std::optional<std::filesystem::path> dataFolderFrom(const char* xdgDataHome, const char* home);

}  // namespace qwel
