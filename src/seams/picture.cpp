/*
 * Builds blank pictures whose copies share one pixel buffer.
 */
#include "seams/picture.hpp"

namespace qwel {

Picture Picture::blank(int w, int h) {
  Picture p;
  p.width = w;
  p.height = h;
  // Widened before multiplying, since int could overflow.
  p.rgba = std::make_shared<const std::vector<std::uint8_t>>(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4, 0xFF);
  return p;
}

}  // namespace qwel
