// font.json, the baked font's description: any input either reads into
// faces or is refused with a message naming the file; a font that reads
// sets a line of text in each of the scene's weights.
#include <cmath>
#include <stdexcept>
#include <string>

#include "fuzz_support.hpp"
#include "platform/gl/baked_font.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    const qwel::gl::BakedFont font = qwel::gl::parseFontDescription(qwel::fuzz::textOf(data, size), "font.json");
    qwel::fuzz::check(!font.faces.empty(), "a font without faces");
    for (const int weight : {400, 700}) {
      const qwel::gl::FontFace& face = font.faceFor(weight);
      qwel::fuzz::check(face.weight >= 1 && face.weight <= 1000, "a face of a weight out of range");
      (void)face.lineWidth("QWEL 1,000 \xC3\xA8 \xF0\x9F\x98\x80 \xFF", 36);
    }
  } catch (const std::runtime_error& e) {
    qwel::fuzz::check(std::string_view(e.what()).starts_with("font.json: "), "an error that does not name the file");
  }
  return 0;
}
