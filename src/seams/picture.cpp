#include "seams/picture.hpp"

#include <map>
#include <mutex>
#include <utility>

namespace qwel {

Picture Picture::blank(int w, int h) {
  // A picture's pixels are never written: blank pictures of one size share
  // theirs (a headless board verifies many sessions at once, each with its
  // share picture of 512 x 512).
  static std::mutex mutex;
  static std::map<std::pair<int, int>, std::weak_ptr<const std::vector<std::uint8_t>>> blanks;
  Picture p;
  p.width = w;
  p.height = h;
  std::lock_guard lock(mutex);
  std::weak_ptr<const std::vector<std::uint8_t>>& shared = blanks[{w, h}];
  p.rgba = shared.lock();
  if (!p.rgba) {
    p.rgba = std::make_shared<const std::vector<std::uint8_t>>(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4, 0xFF);
    shared = p.rgba;
  }
  return p;
}

}  // namespace qwel
