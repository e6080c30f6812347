/*
 * Turns RGBA bytes into WebP and back in memory, through libwebp. Both encoders fill a config and
 * hand it to encode, which alone creates and frees the library's picture and output buffer. The
 * atlas pair wraps the lossy path: colour is divided by alpha before encoding and multiplied back
 * after decoding, so callers hold premultiplied bytes on both sides.
 */
#include "webp_level.hpp"

#include <algorithm>

#include <webp/decode.h>
#include <webp/encode.h>

namespace qwel::tools {
namespace {

std::optional<std::string> encode(const WebPConfig& config, const std::vector<std::uint8_t>& rgba, int width,
                                  int height) {
  if (width <= 0 || height <= 0 || rgba.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4)
    return std::nullopt;
  WebPPicture picture;
  if (WebPPictureInit(&picture) == 0) return std::nullopt;
  // Lossless coding needs ARGB input; for lossy coding WebPEncode converts to YUV itself, which is
  // where use_sharp_yuv applies.
  picture.use_argb = 1;
  picture.width = width;
  picture.height = height;
  WebPMemoryWriter writer;
  WebPMemoryWriterInit(&writer);
  picture.writer = WebPMemoryWrite;
  picture.custom_ptr = &writer;
  std::optional<std::string> out;
  // The bytes are copied out before the writer is cleared, and a failure of either call still
  // reaches both clean-ups below.
  if (WebPPictureImportRGBA(&picture, rgba.data(), width * 4) != 0 && WebPEncode(&config, &picture) != 0)
    out = std::string(reinterpret_cast<const char*>(writer.mem), writer.size);
  WebPPictureFree(&picture);
  WebPMemoryWriterClear(&writer);
  return out;
}

}  // namespace

std::optional<std::string> encodeExactWebp(const std::vector<std::uint8_t>& rgba, int width, int height) {
  WebPConfig config;
  if (WebPConfigInit(&config) == 0) return std::nullopt;
  config.lossless = 1;
  config.exact = 1;  // the default would rewrite the colour of transparent texels
  config.method = 4;
  config.quality = 75;
  return encode(config, rgba, width, height);
}

std::optional<std::string> encodeLossyWebp(const std::vector<std::uint8_t>& rgba, int width, int height,
                                           float quality, float alphaQuality) {
  WebPConfig config;
  // The preset fills the whole config, so the settings below must follow it.
  if (WebPConfigInitInternal(&config, WEBP_PRESET_PICTURE, quality, WEBP_ENCODER_ABI_VERSION) == 0)
    return std::nullopt;
  config.method = kWebAtlasMethod;
  config.use_sharp_yuv = 1;   // keeps thin coloured outlines from bleeding in the half-size chroma
  config.alpha_compression = 1;
  config.alpha_quality = static_cast<int>(alphaQuality);
  config.alpha_filtering = 2;
  // Checks the overrides as well, such as an alpha quality outside 0 to 100.
  if (WebPValidateConfig(&config) == 0) return std::nullopt;
  return encode(config, rgba, width, height);
}

std::optional<std::vector<std::uint8_t>> decodeWebp(const std::string& webp, int& width, int& height) {
  const auto* data = reinterpret_cast<const std::uint8_t*>(webp.data());
  // Reads only the header, for the buffer's size; width and height stay set even if the decoding
  // below fails.
  if (WebPGetInfo(data, webp.size(), &width, &height) == 0) return std::nullopt;
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  if (WebPDecodeRGBAInto(data, webp.size(), rgba.data(), rgba.size(), width * 4) == nullptr) return std::nullopt;
  return rgba;
}

std::optional<std::string> encodeWebAtlasLevel(const std::vector<std::uint8_t>& premultiplied, int width, int height) {
  std::vector<std::uint8_t> straight(premultiplied);
  for (std::size_t i = 0; i + 3 < straight.size(); i += 4) {
    const unsigned a = straight[i + 3];
    // Rounded to nearest: colour 64 at alpha 128 becomes 128. Zero alpha gives black without
    // dividing, and the cap holds colour that exceeds its alpha at 255.
    for (std::size_t c = 0; c < 3; ++c)
      straight[i + c] = a == 0 ? 0 : static_cast<std::uint8_t>(std::min(255u, (straight[i + c] * 255u + a / 2) / a));
  }
  return encodeLossyWebp(straight, width, height);
}

std::optional<std::vector<std::uint8_t>> decodeWebAtlasLevel(const std::string& webp, int& width, int& height) {
  auto rgba = decodeWebp(webp, width, height);
  if (!rgba) return rgba;
  for (std::size_t i = 0; i + 3 < rgba->size(); i += 4) {
    const unsigned a = (*rgba)[i + 3];
    // Adding 127 rounds to nearest: 128 at alpha 128 returns to 64.
    for (std::size_t c = 0; c < 3; ++c) (*rgba)[i + c] = static_cast<std::uint8_t>(((*rgba)[i + c] * a + 127) / 255);
  }
  return rgba;
}

}  // namespace qwel::tools
