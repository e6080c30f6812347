#include "webp_level.hpp"

#include <webp/encode.h>

namespace qwel::tools {

std::optional<std::string> encodeExactWebp(const std::vector<std::uint8_t>& rgba, int width, int height) {
  if (width <= 0 || height <= 0 || rgba.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4)
    return std::nullopt;
  WebPConfig config;
  if (WebPConfigInit(&config) == 0) return std::nullopt;
  config.lossless = 1;
  config.exact = 1;  // the default would rewrite the colour of transparent texels
  config.method = 4;
  config.quality = 75;
  WebPPicture picture;
  if (WebPPictureInit(&picture) == 0) return std::nullopt;
  picture.use_argb = 1;
  picture.width = width;
  picture.height = height;
  WebPMemoryWriter writer;
  WebPMemoryWriterInit(&writer);
  picture.writer = WebPMemoryWrite;
  picture.custom_ptr = &writer;
  std::optional<std::string> out;
  if (WebPPictureImportRGBA(&picture, rgba.data(), width * 4) != 0 && WebPEncode(&config, &picture) != 0)
    out = std::string(reinterpret_cast<const char*>(writer.mem), writer.size);
  WebPPictureFree(&picture);
  WebPMemoryWriterClear(&writer);
  return out;
}

}  // namespace qwel::tools
