// A sound file as the desktop game decodes it (libvorbisfile): any bytes
// either open with a format and a length, and decode to no more than that
// length, or are refused with a message naming the file. A short sound is
// decoded whole, as the game buffers it; a long one is read a chunk at a
// time from a seek, as the game streams it.
#include <stdexcept>
#include <string>
#include <vector>

#include "fuzz_support.hpp"
#include "platform/openal/vorbis_file.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using qwel::fuzz::check;
  static const qwel::fuzz::Scratch scratch;
  const auto file = scratch.write("sound.ogg", qwel::fuzz::textOf(data, size));
  try {
    qwel::al::VorbisFile sound(file);
    check(sound.channels() == 1 || sound.channels() == 2, "a sound of neither one nor two channels");
    check(sound.rate() > 0 && sound.frames() > 0, "a sound without a rate or a length");
    if (sound.frames() <= 10LL * sound.rate()) {
      const std::vector<short> pcm = sound.decodeAll();
      check(pcm.size() <= static_cast<std::size_t>(sound.frames()) * static_cast<std::size_t>(sound.channels()),
            "a sound decoded past its length");
    } else {
      std::vector<short> chunk(static_cast<std::size_t>(4096) * static_cast<std::size_t>(sound.channels()));
      sound.seek(sound.frames() / 2);
      check(sound.read(chunk.data(), 4096) <= 4096, "a chunk read past its size");
    }
  } catch (const std::runtime_error& e) {
    check(std::string_view(e.what()).starts_with(file.string()), "an error that does not name the file");
  }
  return 0;
}
