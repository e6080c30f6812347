// Decodes a whole Ogg Vorbis file to float samples, via stb_vorbis.
#pragma once

#include <cstddef>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace qwel_test {

struct DecodedSound {
  int channels = 0;
  int rate = 0;
  std::vector<std::vector<float>> samples;  // one vector per channel

  std::size_t frames() const { return samples.empty() ? 0 : samples.front().size(); }
  double milliseconds() const {
    return rate == 0 ? 0.0 : 1000.0 * static_cast<double>(frames()) / rate;
  }
  std::vector<std::span<const float>> spans() const {
    return {samples.begin(), samples.end()};
  }
};

// Fills `out` and returns an empty string, or returns what went wrong.
std::string decodeOggVorbis(const std::filesystem::path& path, DecodedSound& out);

}  // namespace qwel_test
