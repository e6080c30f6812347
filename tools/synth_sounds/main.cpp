// qwel-synth-sounds: renders every game sound from code and writes them as
// 44.1 kHz Ogg Vorbis files named after their asset names.
//
//   qwel-synth-sounds --out assets/sounds [--only NAME] [--wav DIR] [--web]
//
// --web writes the web build's music: folded to mono and at a lower Vorbis
// quality (a phone's speaker is mono). The web build makes its effects in
// the page with this synthesiser's library (mastering.hpp).
// --wav also writes the mastered sounds, before encoding, as 32-bit float WAV
// files into DIR, for listening to and comparing with the decoded Ogg files.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "dsp.hpp"
#include "mastering.hpp"
#include "ogg_writer.hpp"
#include "sounds.hpp"

namespace {

using synth::kCeilingDb;
using synth::kEffectLufs;
using synth::kMusicLufs;
using synth::Mono;

// On Vorbis's quality scale, which runs from -0.1 to 1.0.
constexpr float kEffectQuality = 0.4f;
constexpr float kMusicQuality = 0.4f;
// The web's music, at Vorbis's lowest quality.
constexpr float kWebMusicQuality = -0.1f;

// The lower quality overshoots more: the web's ceiling leaves it more room.
constexpr double kWebCeilingDb = -3.0;

// Settings for one run of the tool; the defaults are those used without --web. main() fills it by
// position for --web, so the order of the fields matters.
struct Encoding {
  bool musicOnly = false;
  bool mono = false;
  float effectQuality = kEffectQuality, musicQuality = kMusicQuality;
  double ceilingDb = kCeilingDb;
};

// One sound to make. `loop` also marks music: it selects the loudness target, the Vorbis quality
// and what --web keeps. `render` is called only when the sound is baked, so listing the catalogue
// synthesises nothing.
struct Asset {
  std::string name;
  std::function<std::vector<Mono>()> render;
  bool loop;
};

std::vector<Asset> catalogue() {
  std::vector<Asset> list;
  list.push_back({"musica", [] {
                    synth::Stereo s = synth::music();
                    return std::vector<Mono>{std::move(s.left), std::move(s.right)};
                  },
                  true});
  for (const std::string_view name : synth::effectNames()) {
    // The lambda holds a view of the name, not a copy, so the characters behind effectNames() must
    // outlive the list.
    list.push_back({std::string(name), [name] { return std::vector<Mono>{synth::renderEffect(name)}; }, false});
  }
  return list;
}

// Needs at least one channel, and the first one sets the frame count, so the others must be at
// least as long.
void writeWav(const std::filesystem::path& path, const std::vector<const Mono*>& channels) {
  std::FILE* f = std::fopen(path.string().c_str(), "wb");
  if (f == nullptr) throw std::runtime_error("cannot open " + path.string());
  // Sends the low byte first, as RIFF requires, whatever the machine's own byte order.
  const auto put32 = [f](std::uint32_t v) {
    const unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                                static_cast<unsigned char>(v >> 16),
                                static_cast<unsigned char>(v >> 24)};
    std::fwrite(b, 1, 4, f);
  };
  const auto put16 = [f](std::uint16_t v) {
    const unsigned char b[2] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8)};
    std::fwrite(b, 1, 2, f);
  };
  const auto ch = static_cast<std::uint32_t>(channels.size());
  const auto frames = static_cast<std::uint32_t>(channels.front()->size());
  // Four bytes a sample: one second of stereo is 44100 * 2 * 4 = 352800 bytes.
  const std::uint32_t dataBytes = frames * ch * 4;
  std::fwrite("RIFF", 1, 4, f);
  // The RIFF size leaves out its own 8-byte header: 4 for "WAVE", 8 + 18 for the format chunk and
  // 8 for the data chunk's header make 38.
  put32(38 + dataBytes);
  std::fwrite("WAVEfmt ", 1, 8, f);
  // 16 bytes of basic fields plus the 2-byte extension size that ends the chunk.
  put32(18);
  put16(3);  // IEEE float
  put16(static_cast<std::uint16_t>(ch));
  put32(44100);
  put32(44100 * ch * 4);
  put16(static_cast<std::uint16_t>(ch * 4));
  put16(32);
  put16(0);  // no extension
  std::fwrite("data", 1, 4, f);
  put32(dataBytes);
  // Channels are interleaved, one sample from each per frame. Floats keep values beyond 1 without
  // clipping.
  for (std::uint32_t i = 0; i < frames; ++i) {
    for (const Mono* c : channels) {
      const auto v = static_cast<float>((*c)[i]);
      std::fwrite(&v, sizeof v, 1, f);
    }
  }
  const bool ok = std::fclose(f) == 0;
  if (!ok) throw std::runtime_error("cannot write " + path.string());
}

// Both channels' mean: the mix a mono speaker plays.
void foldToMono(std::vector<Mono>& channels) {
  if (channels.size() < 2) return;
  // The mean cannot exceed the louder channel's peak, as a plain sum could: 0.8 and 0.4 give 0.6.
  // The second channel must be at least as long as the first.
  for (std::size_t i = 0; i < channels[0].size(); ++i) channels[0][i] = 0.5 * (channels[0][i] + channels[1][i]);
  channels.resize(1);
}

void bake(const Asset& asset, const std::filesystem::path& dir, const std::filesystem::path& wavDir,
          int serial, const Encoding& encoding) {
  std::vector<Mono> channels = asset.render();
  // Folding comes before mastering, so loudness and ceiling are set on the mix that is really
  // written.
  if (encoding.mono) foldToMono(channels);
  synth::masterSound(channels, asset.loop, encoding.ceilingDb);
  // These pointers refer to the elements of `channels`, which must not be resized from here on.
  // The WAV, the Ogg file and the printed figures all read the same mastered samples.
  std::vector<const Mono*> read;
  for (const Mono& c : channels) read.push_back(&c);
  if (!wavDir.empty()) writeWav(wavDir / (asset.name + ".wav"), read);
  const std::filesystem::path path = dir / (asset.name + ".ogg");
  const float quality = asset.loop ? encoding.musicQuality : encoding.effectQuality;
  synth::writeOggVorbis(path.string(), read, quality, serial, asset.name);
  const double ms = 1000.0 * static_cast<double>(channels.front().size()) / synth::kRate;
  const double peakDb = 20.0 * std::log10(synth::peakOf(read));
  const double target = asset.loop ? kMusicLufs : kEffectLufs;
  // Works the loudness back from the gain still needed to reach the target: a gain of 0.5 is about
  // -6 dB, so the sound measures 6 dB above the target.
  const double lufs = target - 20.0 * std::log10(synth::gainToLoudness(read, target));
  std::printf("%-14s %6.0f ms  %d ch  %6.1f LUFS  peak %5.1f dBFS  %7ju bytes\n",
              asset.name.c_str(), ms, static_cast<int>(channels.size()), lufs, peakDb,
              static_cast<std::uintmax_t>(std::filesystem::file_size(path)));
}

}  // namespace

// Returns 0 on success or --help, 2 for bad arguments or a name that matches nothing, and 1 when
// an exception stops the work.
int main(int argc, char** argv) {
  std::filesystem::path out;
  std::filesystem::path wavDir;
  std::string only;
  Encoding encoding;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help") {
      std::printf("usage: %s --out DIR [--only NAME] [--wav DIR] [--web]\n\n"
                  "Synthesises the game's sounds as Ogg Vorbis files into DIR (the repository\n"
                  "keeps them in assets/sounds).\n"
                  "  --out DIR    where the .ogg files go\n"
                  "  --only NAME  makes only the sound NAME (for example musica)\n"
                  "  --wav DIR    also writes each sound as a WAV file into DIR\n"
                  "  --web        the web build's music: in mono, at a lower quality\n"
                  "  --help       prints this help\n",
                  argv[0]);
      return 0;
    } else if (arg == "--out" && i + 1 < argc) {
      out = argv[++i];
    } else if (arg == "--wav" && i + 1 < argc) {
      wavDir = argv[++i];
    } else if (arg == "--web") {
      // Replaces the whole set: music only, mono, then the two qualities and the ceiling.
      encoding = Encoding{true, true, kEffectQuality, kWebMusicQuality, kWebCeilingDb};
    } else if (arg == "--only" && i + 1 < argc) {
      only = argv[++i];
    } else {
      std::fprintf(stderr, "usage: %s --out DIR [--only NAME] [--wav DIR] [--web]\n", argv[0]);
      return 2;
    }
  }
  if (out.empty()) {
    std::fprintf(stderr, "usage: %s --out DIR [--only NAME] [--wav DIR] [--web]\n", argv[0]);
    return 2;
  }
  try {
    std::filesystem::create_directories(out);
    if (!wavDir.empty()) std::filesystem::create_directories(wavDir);
    int serial = 0x51E1'0000;
    // Without --only there is no name to miss, so the check after the loop can fail only when a
    // name was given.
    bool found = only.empty();
    for (const Asset& asset : catalogue()) {
      // Counted before the filter, so a sound keeps its Ogg serial number whether it is made alone
      // or with the rest. The music, first in the list, gets 0x51E10001.
      ++serial;
      // With --web, naming an effect skips it here too, so `found` stays false and the web's own
      // message is printed.
      if ((!only.empty() && asset.name != only) || (encoding.musicOnly && !asset.loop)) continue;
      found = true;
      bake(asset, out, wavDir, serial, encoding);
    }
    if (!found) {
      std::fprintf(stderr, encoding.musicOnly ? "no music named %s (the web's effects are made in the page)\n"
                                              : "no sound named %s\n",
                   only.c_str());
      return 2;
    }
  } catch (const std::exception& e) {
    // A failure ends the run at that sound; files already written stay in place.
    std::fprintf(stderr, "qwel-synth-sounds: %s\n", e.what());
    return 1;
  }
  return 0;
}
