// local-services.json, the local game service's own file: the input is the
// file found at start-up. An unreadable one is moved aside byte for byte;
// after new scores and progress are saved, the file reads back with them.
#include <string>

#include "fuzz_support.hpp"
#include "platform/local/local_book.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using qwel::fuzz::check;
  static const qwel::fuzz::Scratch scratch;
  scratch.clear();
  const std::string before(qwel::fuzz::textOf(data, size));
  const auto file = scratch.write("local-services.json", before);
  std::string warned;
  auto warn = [&](const std::string& w) { warned += w + "\n"; };
  auto today = [] { return std::string("2026-12-23"); };

  std::size_t rowsBefore = 0;
  {
    qwel::LocalBook book(file, warn, today);
    rowsBefore = book.leaderboard(1000000, "me").size();
    if (!warned.empty())
      check(rowsBefore == 0 && qwel::fuzz::readAll(file.string() + ".unreadable") == before,
            "a file set aside was not kept as it was");
    book.addScore(7);
    book.reportPercent("a", 40);
    book.unlock("b");
  }
  warned.clear();
  qwel::LocalBook again(file, warn, today);
  check(warned.empty(), "the file the book wrote does not read back: " + warned);
  check(again.leaderboard(1000000, "me").size() == rowsBefore + 1, "a saved score was lost");
  check(again.percent("a") >= 40 && again.unlocked("b"), "saved progress was lost");
  return 0;
}
