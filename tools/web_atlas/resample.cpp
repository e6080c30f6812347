/*
 * Shrinks a picture by area averaging, with the filter split into one table of weights per axis.
 * scaleDown builds both tables once; each new texel then sums its source rectangle, weighting
 * every source texel by the product of its row and column shares.
 */
#include "resample.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace qwel::tools {
namespace {

// The source texels under new texel i: [first, first + weights.size()), each
// with the share of its extent it contributes.
struct Span {
  int first = 0;
  std::vector<double> weights;
};

std::vector<Span> spans(int from, int to, double factor) {
  std::vector<Span> out(static_cast<std::size_t>(to));
  for (int i = 0; i < to; ++i) {
    // The size is rounded up, so the last extent can pass the edge and is cut there. At 0.5, 5
    // texels become 3, and the last has a single weight of 0.5, so its colour and alpha fade
    // together.
    const double a = i / factor, b = std::min(static_cast<double>(from), (i + 1) / factor);
    Span& s = out[static_cast<std::size_t>(i)];
    s.first = static_cast<int>(std::floor(a));
    // At 0.75, new texel 1 covers 1.33 to 2.67, so source texels 1 and 2 weigh 0.5 each.
    for (int k = s.first; k < b; ++k) s.weights.push_back((std::min<double>(k + 1, b) - std::max<double>(k, a)) * factor);
  }
  return out;
}

}  // namespace

Picture scaleDown(const Picture& from, double factor) {
  // Written as a negation so that NaN is refused too.
  if (!(factor >= 0.5 && factor <= 1)) throw std::invalid_argument("the scale factor must lie in [0.5, 1]");
  Picture to;
  // The small subtraction stops a product a hair above a whole number from adding an empty column.
  to.width = static_cast<int>(std::ceil(from.width * factor - 1e-9));
  to.height = static_cast<int>(std::ceil(from.height * factor - 1e-9));
  to.rgba.resize(static_cast<std::size_t>(to.width) * static_cast<std::size_t>(to.height) * 4);
  const auto xs = spans(from.width, to.width, factor), ys = spans(from.height, to.height, factor);
  const auto w = static_cast<std::size_t>(from.width);
  for (int y = 0; y < to.height; ++y) {
    const Span& sy = ys[static_cast<std::size_t>(y)];
    for (int x = 0; x < to.width; ++x) {
      const Span& sx = xs[static_cast<std::size_t>(x)];
      double sum[4] = {0, 0, 0, 0};
      for (std::size_t j = 0; j < sy.weights.size(); ++j)
        for (std::size_t i = 0; i < sx.weights.size(); ++i) {
          const double wt = sy.weights[j] * sx.weights[i];
          const std::uint8_t* p = &from.rgba[((static_cast<std::size_t>(sy.first) + j) * w + static_cast<std::size_t>(sx.first) + i) * 4];
          for (int c = 0; c < 4; ++c) sum[c] += wt * p[c];
        }
      std::uint8_t* q = &to.rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(to.width) + static_cast<std::size_t>(x)) * 4];
      for (int c = 0; c < 4; ++c) q[c] = static_cast<std::uint8_t>(std::clamp(std::lround(sum[c]), 0L, 255L));
    }
  }
  return to;
}

}  // namespace qwel::tools
