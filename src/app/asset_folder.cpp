#include "app/asset_folder.hpp"

#include <array>
#include <system_error>

namespace qwel {

std::filesystem::path executablePath(const char* argv0) {
  std::error_code ec;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec && !self.empty()) return self;
  return std::filesystem::absolute(argv0 != nullptr ? argv0 : "", ec);
}

std::filesystem::path findAssetFolder(const std::filesystem::path& executable) {
  const std::filesystem::path dir = executable.parent_path();
  const std::array<std::filesystem::path, 3> places{dir / "assets", dir.parent_path() / "assets",
                                                    dir.parent_path() / "share" / "qwel" / "assets"};
  for (const std::filesystem::path& place : places) {
    std::error_code ec;
    if (std::filesystem::is_regular_file(place / "scene.json", ec)) return place.lexically_normal();
  }
  return places.front().lexically_normal();
}

}  // namespace qwel
