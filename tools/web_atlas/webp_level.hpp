// One atlas level as a WebP for the page. The levels are premultiplied and
// the page uploads the decoded bytes as they are, so the encoder must keep the
// colour under a fully transparent texel (black) as it is.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qwel::tools {

// The lossy colour quality the page's atlas is encoded at. The decoded 2x
// atlas and a phone's frame drawn with it must stay within 2/255 (mean) of
// the lossless ones (tests/art/web_atlas_test.cpp). Measured on this art
// (texel / frame error in 1/255, level 0 bytes): q30 1.1 / 1.6, 481 kB;
// q50 0.9 / 1.2, 514 kB; q75 0.75 / 1.0, 553 kB; q85 0.6 / 0.8, 621 kB.
// 50 keeps a margin under the limit for a few per cent more than 30; the
// alpha is most of the file.
constexpr float kWebAtlasQuality = 50;
// ... and its alpha's: lossless. Measured at colour 50 (frame error in 1/255,
// 2x and 1.25x bytes): lossless 1.2, 514 kB, 354 kB; 75: 1.3, 535 kB, 297 kB;
// 60: 1.8, 366 kB, 216 kB, but fewer coverage levels band the lamp's soft
// light cone in plain view, which the mean error does not see.
constexpr float kWebAtlasAlphaQuality = 100;

// Every byte kept. Nothing when the encoder refuses the picture.
std::optional<std::string> encodeExactWebp(const std::vector<std::uint8_t>& rgba, int width, int height);

// Lossy colour at `quality` (0..100), the alpha at `alphaQuality` (100:
// lossless). Nothing when the encoder refuses the picture.
std::optional<std::string> encodeLossyWebp(const std::vector<std::uint8_t>& rgba, int width, int height,
                                           float quality = kWebAtlasQuality,
                                           float alphaQuality = kWebAtlasAlphaQuality);

// The decoded RGBA bytes, or nothing when `webp` is not a WebP picture.
std::optional<std::vector<std::uint8_t>> decodeWebp(const std::string& webp, int& width, int& height);

// A premultiplied level as the page's lossy WebP: the colour straight (so a
// compression error can never light a transparent texel, nor make a colour
// exceed its coverage), at kWebAtlasQuality and kWebAtlasAlphaQuality. The
// browser premultiplies it again as it decodes.
std::optional<std::string> encodeWebAtlasLevel(const std::vector<std::uint8_t>& premultiplied, int width, int height);

// What the page uploads from such a file: decoded and premultiplied as the
// browser does it (rounded to nearest).
std::optional<std::vector<std::uint8_t>> decodeWebAtlasLevel(const std::string& webp, int& width, int& height);

}  // namespace qwel::tools
