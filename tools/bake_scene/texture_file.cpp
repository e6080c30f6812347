#include "texture_file.hpp"

#include "error.hpp"

#include <zstd.h>

#include <algorithm>
#include <fstream>

namespace qwel::bake {

namespace {

// High enough to keep the files small, low enough for a quick build; the
// level does not change how fast they decompress.
constexpr int kZstdLevel = 12;
// Each level is cut into bands of whole rows of at most this many bytes, one
// zstd frame each, so a loader can decompress a band at a time into a small
// buffer that stays in the cache while it is uploaded.
constexpr std::size_t kBandBytes = 1024 * 1024;

MipLevel halve(const MipLevel& a) {
    MipLevel b{std::max(1, a.width / 2), std::max(1, a.height / 2), {}};
    b.rgba.resize(static_cast<std::size_t>(b.width) * static_cast<std::size_t>(b.height) * 4);
    const int sx = a.width > 1 ? 2 : 1, sy = a.height > 1 ? 2 : 1;
    const unsigned n = static_cast<unsigned>(sx * sy);
    for (int y = 0; y < b.height; ++y)
        for (int x = 0; x < b.width; ++x)
            for (std::size_t c = 0; c < 4; ++c) {
                unsigned sum = 0;
                for (int dy = 0; dy < sy; ++dy)
                    for (int dx = 0; dx < sx; ++dx)
                        sum += a.rgba[(static_cast<std::size_t>(y * sy + dy) * static_cast<std::size_t>(a.width) +
                                       static_cast<std::size_t>(x * sx + dx)) * 4 + c];
                b.rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(b.width) + static_cast<std::size_t>(x)) *
                           4 + c] = static_cast<std::uint8_t>((sum + n / 2) / n);
            }
    return b;
}

void putU32(std::vector<char>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// Rows per band: as many as fit, at least one.
std::size_t bandRows(int width) {
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
    return std::max<std::size_t>(1, kBandBytes / rowBytes);
}

}  // namespace

std::vector<MipLevel> mipChain(int width, int height, const std::vector<std::uint8_t>& straightRgba) {
    MipLevel top{width, height, straightRgba};
    for (std::size_t i = 0; i + 3 < top.rgba.size(); i += 4) {
        const unsigned a = top.rgba[i + 3];
        for (std::size_t c = 0; c < 3; ++c) top.rgba[i + c] = static_cast<std::uint8_t>((top.rgba[i + c] * a + 127) / 255);
    }
    std::vector<MipLevel> chain;
    chain.push_back(std::move(top));
    while (chain.back().width > 1 || chain.back().height > 1) chain.push_back(halve(chain.back()));
    return chain;
}

void writeTextureFile(const std::filesystem::path& file, std::span<const MipLevel> levels) {
    std::vector<std::vector<char>> frames;  // per level, its bands' frames one after another
    for (const MipLevel& level : levels) {
        const std::size_t bandBytes = bandRows(level.width) * static_cast<std::size_t>(level.width) * 4;
        std::vector<char> bands;
        for (std::size_t at = 0; at < level.rgba.size(); at += bandBytes) {
            const std::size_t length = std::min(bandBytes, level.rgba.size() - at);
            const std::size_t end = bands.size();
            bands.resize(end + ZSTD_compressBound(length));
            const std::size_t n =
                ZSTD_compress(bands.data() + end, bands.size() - end, level.rgba.data() + at, length, kZstdLevel);
            if (ZSTD_isError(n)) throw BakeError("cannot compress " + file.string() + ": " + ZSTD_getErrorName(n));
            bands.resize(end + n);
        }
        frames.push_back(std::move(bands));
    }
    std::vector<char> header{'Q', 'W', 'E', 'L', 'T', 'E', 'X', '1'};
    putU32(header, static_cast<std::uint32_t>(levels.size()));
    for (std::size_t i = 0; i < levels.size(); ++i) {
        putU32(header, static_cast<std::uint32_t>(levels[i].width));
        putU32(header, static_cast<std::uint32_t>(levels[i].height));
        putU32(header, static_cast<std::uint32_t>(frames[i].size()));
    }
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(header.data(), static_cast<std::streamsize>(header.size()));
    for (const auto& f : frames) out.write(f.data(), static_cast<std::streamsize>(f.size()));
    out.close();
    if (!out) throw BakeError("cannot write " + file.string());
}

}  // namespace qwel::bake
