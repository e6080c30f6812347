/*
 * Copies the channel count and rate into the result, then pulls interleaved chunks and deals them
 * out into one vector per channel until the decoder gives no more; the unique_ptr closes the
 * decoder on each return after a successful open.
 */
#include "ogg_decode.hpp"

#define STB_VORBIS_HEADER_ONLY
#include <stb_vorbis.h>

#include <memory>

namespace qwel_test {

namespace {
struct Closer {
  void operator()(stb_vorbis* v) const { stb_vorbis_close(v); }
};
}  // namespace

std::string decodeOggVorbis(const std::filesystem::path& path, DecodedSound& out) {
  int error = 0;
  std::unique_ptr<stb_vorbis, Closer> vorbis(
      stb_vorbis_open_filename(path.string().c_str(), &error, nullptr));
  if (!vorbis) return "stb_vorbis cannot open " + path.string() + " (error " + std::to_string(error) + ")";

  const stb_vorbis_info info = stb_vorbis_get_info(vorbis.get());
  out.channels = info.channels;
  out.rate = static_cast<int>(info.sample_rate);
  if (out.channels < 1) return "no channels in " + path.string();
  out.samples.assign(static_cast<std::size_t>(out.channels), {});

  std::vector<float> chunk(4096 * static_cast<std::size_t>(out.channels));
  for (;;) {
    // The size passed is in floats, but the return value counts frames per channel: in stereo the
    // chunk holds 8192 floats, so one call yields at most 4096 frames.
    const int frames = stb_vorbis_get_samples_float_interleaved(
        vorbis.get(), out.channels, chunk.data(), static_cast<int>(chunk.size()));
    if (frames <= 0) break;
    for (std::size_t i = 0; i < static_cast<std::size_t>(frames); ++i) {
      for (std::size_t c = 0; c < out.samples.size(); ++c) {
        out.samples[c].push_back(chunk[i * out.samples.size() + c]);
      }
    }
  }
  if (out.frames() == 0) return "no audio decoded from " + path.string();
  return {};
}

}  // namespace qwel_test
