#include "platform/openal/vorbis_file.hpp"

#include <vorbis/vorbisfile.h>

#include <stdexcept>
#include <string>

namespace qwel::al {

struct VorbisFile::Handle {
  OggVorbis_File vf{};
};

VorbisFile::VorbisFile(const std::filesystem::path& file) : h_(std::make_unique<Handle>()), file_(file) {
  if (ov_fopen(file.c_str(), &h_->vf) != 0) {
    h_.reset();
    throw std::runtime_error(file.string() + " cannot be decoded (not Ogg Vorbis, or missing)");
  }
  const vorbis_info* info = ov_info(&h_->vf, -1);
  channels_ = info != nullptr ? info->channels : 0;
  rate_ = info != nullptr ? static_cast<int>(info->rate) : 0;
  frames_ = ov_pcm_total(&h_->vf, -1);
  if ((channels_ != 1 && channels_ != 2) || rate_ <= 0 || frames_ <= 0) {
    ov_clear(&h_->vf);
    h_.reset();
    throw std::runtime_error(file.string() + " cannot be played (one or two channels of sound are needed)");
  }
}

VorbisFile::~VorbisFile() {
  if (h_) ov_clear(&h_->vf);
}

int VorbisFile::read(short* out, int maxFrames) {
  const int frameBytes = channels_ * static_cast<int>(sizeof(short));
  int done = 0;
  while (done < maxFrames) {
    int section = 0;
    const long n = ov_read(&h_->vf, reinterpret_cast<char*>(out + static_cast<std::ptrdiff_t>(done) * channels_),
                           (maxFrames - done) * frameBytes, 0, 2, 1, &section);
    if (n == OV_HOLE) continue;  // a gap in the stream: decoding goes on after it
    if (n <= 0) break;           // the end, or damage: what came so far is what there is
    done += static_cast<int>(n / frameBytes);
  }
  return done;
}

void VorbisFile::seek(std::int64_t frame) {
  if (ov_pcm_seek(&h_->vf, frame) != 0) throw std::runtime_error(file_.string() + ": cannot seek");
}

}  // namespace qwel::al
