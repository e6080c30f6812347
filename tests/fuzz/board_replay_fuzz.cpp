// The board's reading and verifying of posted replays.
//
// A replay is taken or refused with a 4xx and a code; a taken one relates to
// itself as a repeat; its verification, under tight caps so that each run
// stays short, either proves at least one game (the last one running at the
// end unless the replay ended in a game over) or is refused with a 422 code,
// never a server fault.
#include <chrono>

#include "board/refusal.hpp"
#include "board/verifier.hpp"
#include "fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qwel::board;
  const std::string text(qwel::fuzz::textOf(data, size));
  ReplayText replay;
  try {
    replay = readReplay(text, 64 * 1024);
  } catch (const Refusal& r) {
    qwel::fuzz::check(r.status == 413 || r.status == 422, "a replay refused with status " + std::to_string(r.status));
    qwel::fuzz::check(!r.code.empty() && *r.what() != '\0', "a refusal without its code or message");
    return 0;
  }
  qwel::fuzz::check(relate(replay, replay) == ReplayRelation::Repeat, "a replay does not repeat itself");

  VerifyLimits limits;
  limits.maxVirtual = 20LL * 60 * qwel::kMicrosPerSecond;
  limits.maxCpu = std::chrono::milliseconds(200);
  try {
    const Verification v = verifyReplay(replay, QWEL_FUZZ_ASSET_DIR, limits);
    qwel::fuzz::check(!v.games.empty(), "a verified replay proves no game");
    for (const ProvenGame& g : v.games) qwel::fuzz::check(g.score >= 0, "a negative score");
  } catch (const Refusal& r) {
    qwel::fuzz::check(r.status == 422, std::string("verification failed on the server's side: ") + r.what());
  }
  return 0;
}
