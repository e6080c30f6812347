#include "platform/filestore/data_folder.hpp"

namespace qwel {

namespace fs = std::filesystem;

std::optional<fs::path> dataFolderFrom(const char* xdgDataHome, const char* home) {
  auto absolute = [](const char* v) { return v != nullptr && v[0] == '/'; };
  if (absolute(xdgDataHome)) return fs::path(xdgDataHome) / "qwel" / "qwel";
  if (absolute(home)) return fs::path(home) / ".local" / "share" / "qwel" / "qwel";
  return std::nullopt;
}

}  // namespace qwel
