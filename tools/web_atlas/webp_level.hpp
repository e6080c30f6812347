// One atlas level as a WebP for the page. The levels are premultiplied and
// the page uploads the decoded bytes as they are, so the encoder must keep the
// colour under a fully transparent texel (black) as it is.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qwel::tools {

// The page's atlas settings, in one place. The decoded art and a phone's
// frame drawn with it must stay within 2/255 (mean) of the lossless ones
// (tests/art/web_atlas_test.cpp).
//
// The colour's lossy quality. Measured at effort 6 on this art (frame error
// from the 1.25x class in 1/255, 1.25x / 2x bytes): q30 1.90, 322 / 456 kB;
// q40 1.63, 332 / 472 kB; q50 1.48, 343 / 490 kB; the 1.125x class a
// 360-point phone loads: 1.67, 294 kB at q40; 1.54, 304 kB at q50. q40 stays
// within the mean but loses detail a 3x phone's frame shows in the potion's
// levels (the web tests' art check sees it). Without sharp YUV: 1.77 at q40
// for 4 kB less.
constexpr float kWebAtlasQuality = 50;
// The alpha's: lossless. Lossy alpha is most of the saving on offer (q50:
// alpha 80, 327 kB at 1.25x; 70, 220 kB, frame error 1.76) but it quantises
// coverage to a few levels over the whole picture, and the lamp's soft light
// cone, whose coverage stays under a quarter, shows bands even at 75, which
// the mean error does not see.
constexpr float kWebAtlasAlphaQuality = 100;
// The encoder's effort (0..6): 6 makes the file 3 to 5 per cent smaller than
// 4 at the same error.
constexpr int kWebAtlasMethod = 6;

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
