// The record store's file, with a game played on it: the input is the file
// found at start-up. Whatever it holds, the game runs, a file the store does
// not take is moved aside byte for byte, a record it takes is never lowered,
// and what the game leaves behind reads back as a store.
#include <cmath>
#include <nlohmann/json.hpp>
#include <ostream>
#include <streambuf>

#include "app/host/script.hpp"
#include "app/sim/options.hpp"
#include "fuzz_support.hpp"

namespace {

class NullBuffer : public std::streambuf {
 protected:
  int overflow(int c) override { return c; }
};

// The number a file holds as its record, when it is a readable store.
std::optional<double> recordIn(const std::string& text, bool* readable) {
  const auto doc = nlohmann::json::parse(text, nullptr, false);
  *readable = !doc.is_discarded() && doc.is_object();
  if (!*readable) return std::nullopt;
  const auto it = doc.find("record");
  if (it == doc.end() || !it->is_number() || !std::isfinite(it->get<double>())) return std::nullopt;
  return it->get<double>();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qwel;
  using namespace qwel::sim;
  using qwel::fuzz::check;
  static const qwel::fuzz::Scratch scratch;
  static const Script game = parseScript("win 1\nmiss\n", "game");
  scratch.clear();
  const std::string before(qwel::fuzz::textOf(data, size));
  const auto file = scratch.write("qwel.kvd", before);
  bool readable = false;
  const std::optional<double> recordBefore = recordIn(before, &readable);

  NullBuffer nothing;
  std::ostream out(&nothing);
  Options options;
  options.assets = QWEL_FUZZ_ASSET_DIR;
  options.quiet = true;
  options.storeFile = file.string();
  try {
    HeadlessSession session(resolveConfig(options, game.settings), out, out);
    session.start();
    for (const Command& c : game.commands) session.run(c);
  } catch (const Failure& e) {
    // The game itself must run on any store: only a potion the bot could not
    // win (a record so high the game plays on differently) may stop it.
    check(e.status == 4, std::string("the game failed on a store file: ") + e.what());
  }

  bool readableAfter = false;
  const std::optional<double> recordAfter = recordIn(qwel::fuzz::readAll(file), &readableAfter);
  check(readableAfter, "the game left a store file it cannot read");
  check(recordAfter.has_value(), "the game left a store file without a record");
  // A file the store did not take is kept aside as it was; one it took keeps
  // its record or a higher one.
  const auto aside = std::filesystem::path(file.string() + ".unreadable");
  if (std::filesystem::exists(aside))
    check(qwel::fuzz::readAll(aside) == before, "a file set aside was not kept as it was");
  else if (recordBefore)
    check(*recordAfter >= *recordBefore, "the record was lowered");
  check(readable || std::filesystem::exists(aside), "a file that is no JSON object was not set aside");
  return 0;
}
