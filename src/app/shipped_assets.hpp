// The shipped asset files, checked before any decoder reads them: their
// sizes and SHA-256 hashes are taken when the build makes them, so a file
// damaged or changed since never reaches the scene reader, the picture
// decoder or the sound decoders.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qwel {

struct ShippedAsset {
  const char* path;  // relative to the asset folder
  std::uintmax_t size;
  const char* sha256;  // lower-case hexadecimal
};

// Every file the build put in the asset folder (generated).
const std::vector<ShippedAsset>& shippedAssets();

// The first asset in folder that is missing, of another size or of another
// hash than the build made it, as its path; nothing when all match.
std::optional<std::filesystem::path> damagedAsset(const std::filesystem::path& folder,
                                                  const std::vector<ShippedAsset>& expected = shippedAssets());
// The same among the assets whose path (relative to folder) `which` takes,
// so that a front end can check what it reads first before the rest.
std::optional<std::filesystem::path> damagedAsset(const std::filesystem::path& folder,
                                                  const std::vector<ShippedAsset>& expected,
                                                  const std::function<bool(std::string_view path)>& which);

// SHA-256 of a file, in lower-case hexadecimal; nothing when it cannot be read.
std::optional<std::string> sha256OfFile(const std::filesystem::path& file);

}  // namespace qwel
