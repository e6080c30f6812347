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
    std::vector<std::vector<char>> frames;
    for (const MipLevel& level : levels) {
        std::vector<char> frame(ZSTD_compressBound(level.rgba.size()));
        const std::size_t n = ZSTD_compress(frame.data(), frame.size(), level.rgba.data(), level.rgba.size(), kZstdLevel);
        if (ZSTD_isError(n)) throw BakeError("cannot compress " + file.string() + ": " + ZSTD_getErrorName(n));
        frame.resize(n);
        frames.push_back(std::move(frame));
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
