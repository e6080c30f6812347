/*
 * Encodes whole sample vectors to an Ogg Vorbis file in one call. Samples enter libvorbis in
 * chunks, finished blocks come back as packets, and the Ogg stream gathers these into pages that
 * go to disk. Failures leave as exceptions, so the library state and the file handle both sit in
 * owning objects.
 */
#include "ogg_writer.hpp"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <stdexcept>

namespace synth {

namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// Owns the libvorbis and libogg state of one encode and frees it however the
// encode ends.
struct Encoder {
  vorbis_info info{};
  vorbis_comment comment{};
  vorbis_dsp_state dsp{};
  vorbis_block block{};
  ogg_stream_state stream{};
  // Each flag is set once its init calls have run. An exception before that, such as a rejected
  // quality, leaves it false and the destructor skips that state.
  bool dspReady = false;
  bool streamReady = false;

  Encoder() {
    vorbis_info_init(&info);
    vorbis_comment_init(&comment);
  }
  // Tears down in reverse order of setup: the block belongs to the dsp state, which in turn points
  // at info, so info goes last.
  ~Encoder() {
    if (streamReady) ogg_stream_clear(&stream);
    if (dspReady) {
      vorbis_block_clear(&block);
      vorbis_dsp_clear(&dsp);
    }
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
  }
  // A copy would free the same library allocations a second time.
  Encoder(const Encoder&) = delete;
  Encoder& operator=(const Encoder&) = delete;
};

void writePage(std::FILE* out, const ogg_page& page) {
  const auto headerLen = static_cast<std::size_t>(page.header_len);
  const auto bodyLen = static_cast<std::size_t>(page.body_len);
  if (std::fwrite(page.header, 1, headerLen, out) != headerLen ||
      std::fwrite(page.body, 1, bodyLen, out) != bodyLen) {
    throw std::runtime_error("short write");
  }
}

}  // namespace

void writeOggVorbis(const std::string& path, const std::vector<const Mono*>& channels,
                    float quality, int serial, const std::string& title) {
  if (channels.empty() || channels.size() > 2) throw std::invalid_argument("1 or 2 channels");
  const std::size_t frames = channels.front()->size();
  for (const Mono* c : channels) {
    // The copy loop below reads `frames` samples from every channel, so a shorter one would be
    // read past its end.
    if (c->size() != frames) throw std::invalid_argument("channels differ in length");
  }
  const int channelCount = static_cast<int>(channels.size());

  Encoder enc;
  if (vorbis_encode_init_vbr(&enc.info, channelCount, static_cast<long>(kRate), quality) != 0) {
    throw std::runtime_error("vorbis_encode_init_vbr failed");
  }
  vorbis_comment_add_tag(&enc.comment, "TITLE", title.c_str());
  vorbis_comment_add_tag(&enc.comment, "ENCODER", "qwel-synth-sounds");
  vorbis_analysis_init(&enc.dsp, &enc.info);
  vorbis_block_init(&enc.dsp, &enc.block);
  enc.dspReady = true;
  ogg_stream_init(&enc.stream, serial);
  enc.streamReady = true;

  // Opening with "wb" empties an existing file, so it waits until the encoder settings have been
  // accepted.
  std::unique_ptr<std::FILE, FileCloser> out(std::fopen(path.c_str(), "wb"));
  if (!out) throw std::runtime_error("cannot open " + path);

  ogg_packet header{}, headerComment{}, headerCode{};
  vorbis_analysis_headerout(&enc.dsp, &enc.comment, &header, &headerComment, &headerCode);
  ogg_stream_packetin(&enc.stream, &header);
  ogg_stream_packetin(&enc.stream, &headerComment);
  ogg_stream_packetin(&enc.stream, &headerCode);
  ogg_page page{};
  // The headers get pages of their own so audio starts on a fresh page.
  while (ogg_stream_flush(&enc.stream, &page) != 0) writePage(out.get(), page);

  constexpr std::size_t kChunk = 1024;
  std::size_t done = 0;
  bool endOfStream = false;
  while (!endOfStream) {
    // 2500 frames go in as 1024, 1024 and 452; the next count is 0 and ends the stream. Empty
    // channels reach 0 at once and still give a file with headers.
    const std::size_t count = std::min(kChunk, frames - done);
    if (count == 0) {
      vorbis_analysis_wrote(&enc.dsp, 0);  // marks the end of the stream
      endOfStream = true;
    } else {
      float** buffer = vorbis_analysis_buffer(&enc.dsp, static_cast<int>(count));
      for (std::size_t ch = 0; ch < channels.size(); ++ch) {
        const Mono& src = *channels[ch];
        for (std::size_t i = 0; i < count; ++i) {
          buffer[ch][i] = static_cast<float>(std::clamp(src[done + i], -1.0, 1.0));
        }
      }
      vorbis_analysis_wrote(&enc.dsp, static_cast<int>(count));
      done += count;
    }
    // Runs after the end marker too, which is what drains the blocks libvorbis still holds back.
    while (vorbis_analysis_blockout(&enc.dsp, &enc.block) == 1) {
      vorbis_analysis(&enc.block, nullptr);
      vorbis_bitrate_addblock(&enc.block);
      ogg_packet packet{};
      while (vorbis_bitrate_flushpacket(&enc.dsp, &packet) == 1) {
        ogg_stream_packetin(&enc.stream, &packet);
        while (ogg_stream_pageout(&enc.stream, &page) != 0) writePage(out.get(), page);
      }
    }
  }
  while (ogg_stream_flush(&enc.stream, &page) != 0) writePage(out.get(), page);
  // Pushes out buffered bytes while an error can still be thrown; the deleter discards the result
  // of fclose.
  if (std::fflush(out.get()) != 0) throw std::runtime_error("cannot write " + path);
}

}  // namespace synth
