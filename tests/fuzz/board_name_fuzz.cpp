// Display names. A name taken is 1 to 20 code points of valid UTF-8 with no
// blank at either end, and is taken again unchanged; a refused one says why.
#include "board/display_name.hpp"
#include "fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qwel::board;
  const std::string given(qwel::fuzz::textOf(data, size));
  std::string why;
  const std::optional<std::string> name = acceptedName(given, why);
  if (!name) {
    qwel::fuzz::check(!why.empty(), "a name refused without a reason");
    return 0;
  }
  std::size_t points = 0;
  for (const char c : *name) points += (static_cast<unsigned char>(c) & 0xc0) != 0x80;
  qwel::fuzz::check(points >= 1 && points <= static_cast<std::size_t>(kMaxNameLength), "a name of the wrong length");
  qwel::fuzz::check(name->front() != ' ' && name->back() != ' ', "a name kept with a blank at an end");
  std::string again;
  qwel::fuzz::check(acceptedName(*name, again) == name, "a kept name is not kept as it is");
  return 0;
}
