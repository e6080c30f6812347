// VorbisFile on stb_vorbis, for the web build, which has no libvorbisfile:
// the same format, length, chunked decoding and seeking.
#include <stdexcept>
#include <string>

#include "platform/openal/vorbis_file.hpp"

#define STB_VORBIS_HEADER_ONLY
#include <stb/stb_vorbis.h>

namespace qwel::al {

struct VorbisFile::Handle {
  stb_vorbis* v = nullptr;
};

VorbisFile::VorbisFile(const std::filesystem::path& file) : h_(std::make_unique<Handle>()), file_(file) {
  int error = 0;
  h_->v = stb_vorbis_open_filename(file.c_str(), &error, nullptr);
  if (h_->v == nullptr) {
    h_.reset();
    throw std::runtime_error(file.string() + " cannot be decoded (not Ogg Vorbis, or missing)");
  }
  const stb_vorbis_info info = stb_vorbis_get_info(h_->v);
  channels_ = info.channels;
  rate_ = static_cast<int>(info.sample_rate);
  frames_ = stb_vorbis_stream_length_in_samples(h_->v);
  if ((channels_ != 1 && channels_ != 2) || rate_ <= 0 || frames_ <= 0) {
    stb_vorbis_close(h_->v);
    h_.reset();
    throw std::runtime_error(file.string() + " cannot be played (one or two channels of sound are needed)");
  }
}

VorbisFile::~VorbisFile() {
  if (h_) stb_vorbis_close(h_->v);
}

int VorbisFile::read(short* out, int maxFrames) {
  int done = 0;
  while (done < maxFrames) {
    const int n = stb_vorbis_get_samples_short_interleaved(h_->v, channels_, out + static_cast<std::ptrdiff_t>(done) * channels_,
                                                           (maxFrames - done) * channels_);
    if (n <= 0) break;  // the end, or damage: what came so far is what there is
    done += n;
  }
  return done;
}

void VorbisFile::seek(std::int64_t frame) {
  if (stb_vorbis_seek(h_->v, static_cast<unsigned>(frame)) == 0) throw std::runtime_error(file_.string() + ": cannot seek");
}

}  // namespace qwel::al
