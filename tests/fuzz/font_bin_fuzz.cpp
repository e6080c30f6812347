// font.bin, the baked font's compact form: any input either reads into
// faces or is refused with a message naming the file; a font that reads
// writes again to bytes that read back the same, and sets a line of text
// in each of the scene's weights.
#include <stdexcept>
#include <string>

#include "fuzz_support.hpp"
#include "platform/gl/baked_font_binary.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    const qwel::gl::BakedFont font = qwel::gl::parseFontBinary(qwel::fuzz::textOf(data, size), "font.bin");
    qwel::fuzz::check(!font.faces.empty(), "a font without faces");
    const std::string again = qwel::gl::fontToBinary(font);
    qwel::fuzz::check(qwel::gl::fontToBinary(qwel::gl::parseFontBinary(again, "again")) == again,
                      "a font that does not read back as it was written");
    for (const int weight : {400, 700}) {
      const qwel::gl::FontFace& face = font.faceFor(weight);
      qwel::fuzz::check(face.weight >= 1 && face.weight <= 1000, "a face of a weight out of range");
      (void)face.lineWidth("QWEL 1,000 \xC3\xA8 \xF0\x9F\x98\x80 \xFF", 36);
    }
  } catch (const std::runtime_error& e) {
    qwel::fuzz::check(std::string_view(e.what()).starts_with("font.bin: "), "an error that does not name the file");
  }
  return 0;
}
