// Pictures (RGBA pixels) and the picture-loader seam.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qwel {

struct Picture {
  int width = 0;
  int height = 0;
  std::string source;  // the file it was loaded from; empty for a blank picture
  std::shared_ptr<const std::vector<std::uint8_t>> rgba;

  // A picture of w x h pixels, every pixel opaque white.
  static Picture blank(int w, int h);
  bool isBlank() const { return source.empty(); }
};

class PictureLoader {
 public:
  virtual ~PictureLoader() = default;
  // Starts loading; onComplete runs later, on the runtime's thread, if and when
  // the picture has loaded. A failure calls nothing.
  virtual void load(std::string_view path, std::function<void(const Picture&)> onComplete) = 0;
};

}  // namespace qwel
