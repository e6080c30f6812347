// qwel-sound-lengths SOUNDS_DIR OUT.json: measures every Ogg Vorbis sound in
// a folder at build time and writes {"NAME": length in ms, ...}, so that no
// sound file has to be opened at start-up just for its length.
#define STB_VORBIS_HEADER_ONLY  // the implementation comes from libstb
#include <stb_vorbis.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

namespace {
constexpr const char* kUsage =
    "usage: qwel-sound-lengths SOUNDS_DIR OUT.json\n"
    "\n"
    "Writes the length in milliseconds of every .ogg sound in SOUNDS_DIR to\n"
    "OUT.json, keyed by the file name without .ogg.\n"
    "  --help  prints this help\n";
}

int main(int argc, char** argv) {
  if (argc == 2 && std::string(argv[1]) == "--help") {
    std::cout << kUsage;
    return 0;
  }
  if (argc != 3) {
    std::cerr << kUsage;
    return 2;
  }
  std::map<std::string, double> lengths;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(argv[1], ec)) {
    if (entry.path().extension() != ".ogg") continue;
    int error = 0;
    stb_vorbis* v = stb_vorbis_open_filename(entry.path().c_str(), &error, nullptr);
    if (v == nullptr) {
      std::cerr << "qwel-sound-lengths: cannot decode the sound " << entry.path().string() << " (stb_vorbis error "
                << error << ")\n";
      return 1;
    }
    const stb_vorbis_info info = stb_vorbis_get_info(v);
    const unsigned samples = stb_vorbis_stream_length_in_samples(v);
    stb_vorbis_close(v);
    lengths[entry.path().stem().string()] = 1000.0 * samples / info.sample_rate;
  }
  if (ec) {
    std::cerr << "qwel-sound-lengths: cannot read the sound folder " << argv[1] << ": " << ec.message() << '\n';
    return 1;
  }
  // Written beside the target and renamed, so a failure keeps the old file.
  const std::string temporary = std::string(argv[2]) + ".part";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << nlohmann::json(lengths).dump(2) << '\n';
    if (!out) {
      std::cerr << "qwel-sound-lengths: cannot write " << temporary << '\n';
      return 1;
    }
  }
  std::filesystem::rename(temporary, argv[2], ec);
  if (ec) {
    std::cerr << "qwel-sound-lengths: cannot write " << argv[2] << ": " << ec.message() << '\n';
    return 1;
  }
  return 0;
}
