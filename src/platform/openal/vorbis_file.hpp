// One Ogg Vorbis file opened with libvorbisfile: its format and length from
// the headers alone, and 16-bit PCM decoded in chunks wherever the caller
// asks.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

namespace qwel::al {

class VorbisFile {
 public:
  // Throws std::runtime_error naming the file when it cannot be opened as
  // Ogg Vorbis with one or two channels.
  explicit VorbisFile(const std::filesystem::path& file);
  ~VorbisFile();
  VorbisFile(const VorbisFile&) = delete;
  VorbisFile& operator=(const VorbisFile&) = delete;

  int channels() const { return channels_; }
  int rate() const { return rate_; }
  std::int64_t frames() const { return frames_; }

  // Decodes up to maxFrames frames into out (interleaved); fewer only at the
  // end of the file. Returns the frames decoded.
  int read(short* out, int maxFrames);
  // Moves the decoder to frame (0 .. frames()).
  void seek(std::int64_t frame);
  // The whole file, interleaved.
  std::vector<short> decodeAll() {
    std::vector<short> pcm(static_cast<std::size_t>(frames_) * static_cast<std::size_t>(channels_));
    const int got = read(pcm.data(), static_cast<int>(frames_));
    pcm.resize(static_cast<std::size_t>(got) * static_cast<std::size_t>(channels_));
    return pcm;
  }

 private:
  struct Handle;
  std::unique_ptr<Handle> h_;
  std::filesystem::path file_;
  int channels_ = 0, rate_ = 0;
  std::int64_t frames_ = 0;
};

}  // namespace qwel::al
