#include "platform/sim/sound_lengths.hpp"

#include <stb_vorbis.h>

#include <stdexcept>

namespace qwel::sim {

std::map<std::string, double, std::less<>> soundLengthsIn(const std::filesystem::path& folder) {
  std::map<std::string, double, std::less<>> lengths;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    if (entry.path().extension() != ".ogg") continue;
    int error = 0;
    stb_vorbis* v = stb_vorbis_open_filename(entry.path().c_str(), &error, nullptr);
    if (v == nullptr)
      throw std::runtime_error("cannot decode the sound " + entry.path().string() + " (stb_vorbis error " +
                               std::to_string(error) + ")");
    const stb_vorbis_info info = stb_vorbis_get_info(v);
    const unsigned samples = stb_vorbis_stream_length_in_samples(v);
    stb_vorbis_close(v);
    lengths[entry.path().stem().string()] = 1000.0 * samples / info.sample_rate;
  }
  if (ec) throw std::runtime_error("cannot read the sound folder " + folder.string() + ": " + ec.message());
  return lengths;
}

}  // namespace qwel::sim
