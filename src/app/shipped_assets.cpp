#include "app/shipped_assets.hpp"

#include <openssl/evp.h>

#include <array>
#include <fstream>
#include <memory>

namespace qwel {

std::optional<std::string> sha256OfFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1) return std::nullopt;
  std::array<char, 1 << 16> chunk{};
  while (in) {
    in.read(chunk.data(), chunk.size());
    if (in.gcount() > 0 && EVP_DigestUpdate(ctx.get(), chunk.data(), static_cast<std::size_t>(in.gcount())) != 1)
      return std::nullopt;
  }
  if (in.bad()) return std::nullopt;
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned length = 0;
  if (EVP_DigestFinal_ex(ctx.get(), digest.data(), &length) != 1) return std::nullopt;
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  for (unsigned i = 0; i < length; ++i) {
    hex += kHex[digest[i] >> 4];
    hex += kHex[digest[i] & 0xF];
  }
  return hex;
}

std::optional<std::filesystem::path> damagedAsset(const std::filesystem::path& folder,
                                                  const std::vector<ShippedAsset>& expected) {
  return damagedAsset(folder, expected, [](std::string_view) { return true; });
}

std::optional<std::filesystem::path> damagedAsset(const std::filesystem::path& folder,
                                                  const std::vector<ShippedAsset>& expected,
                                                  const std::function<bool(std::string_view path)>& which) {
  for (const ShippedAsset& asset : expected) {
    if (!which(asset.path)) continue;
    const std::filesystem::path file = folder / asset.path;
    std::error_code ec;
    // The size first: a cut or grown file is told without reading it.
    if (!std::filesystem::is_regular_file(file, ec) || std::filesystem::file_size(file, ec) != asset.size || ec)
      return file;
    const auto hash = sha256OfFile(file);
    if (!hash || *hash != asset.sha256) return file;
  }
  return std::nullopt;
}

}  // namespace qwel
