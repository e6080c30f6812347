// The assets a binary finds at run time.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "app/asset_folder.hpp"

namespace qwel {
namespace {

namespace fs = std::filesystem;

TEST(AssetFolderTest, NextToTheBinaryThenTheBuildsThenAnInstalledOne) {
  const fs::path root = fs::temp_directory_path() / ("qwel-assets-" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "bin");
  const fs::path exe = root / "bin" / "qwel";
  auto scene = [&](const fs::path& folder) {
    fs::create_directories(folder);
    std::ofstream(folder / "scene.json") << "{}";
  };
  EXPECT_EQ(findAssetFolder(exe), root / "bin" / "assets") << "none: the first place, for the message";
  scene(root / "share" / "qwel" / "assets");
  EXPECT_EQ(findAssetFolder(exe), root / "share" / "qwel" / "assets");
  scene(root / "assets");
  EXPECT_EQ(findAssetFolder(exe), root / "assets");
  scene(root / "bin" / "assets");
  EXPECT_EQ(findAssetFolder(exe), root / "bin" / "assets");
  fs::remove_all(root);
}

TEST(AssetFolderTest, TheBinaryKnowsItsOwnPath) {
  EXPECT_TRUE(fs::is_regular_file(executablePath("not-this")));
}

}  // namespace
}  // namespace qwel
