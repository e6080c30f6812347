#include "board/verifier.hpp"

#include <time.h>

#include <cmath>
#include <ostream>
#include <streambuf>

#include "session/headless_session.hpp"
#include "board/refusal.hpp"

namespace qwel::board {

namespace {

// Output nobody reads: the quiet session's state lines and warnings.
class NullBuffer : public std::streambuf {
 protected:
  int_type overflow(int_type c) override { return traits_type::not_eof(c); }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

std::chrono::nanoseconds threadCpuTime() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
}

// Hears the game's events and cuts the run into games; the replay's own
// inputs tell a release from a click.
class GameWatcher final : public GameEvents {
 public:
  explicit GameWatcher(HeadlessSession& session) : host_(session.host()) {
    host_.onRecord = [this](const InputEvent& e) { byRelease_ = e.kind == InputEvent::Kind::Release; };
    host_.observe(*this);
  }
  ~GameWatcher() override { host_.unobserve(*this); }
  GameWatcher(const GameWatcher&) = delete;
  GameWatcher& operator=(const GameWatcher&) = delete;

  void finish() {
    result_.endsInGameOver = over_;
    if (!over_) result_.games.push_back({score_, implausible(score_)});
  }
  Verification result() const { return result_; }

  // How far the release's instant lies from the one at which the level
  // reached the band's middle, in pressing time, as the game judged it.
  void bandMet(const Release& r) override {
    if (byRelease_) {
      ++metBands_;
      if (std::abs(r.offsetSeconds * 1000) > kFlagWindowMs) imperfect_ = true;
    } else if (r.band == r.bands) {
      imperfect_ = true;  // a point counted in any other way (a click that poured) is no perfect release
    }
  }
  void potionCompleted(const PotionCompleted& p) override { score_ = p.score; }
  void gameOver(const GameOver& g) override {
    result_.games.push_back({g.score, implausible(g.score)});
    over_ = true;
  }
  void newGame(const NewGame&) override {
    score_ = 0;
    if (!over_) return;
    over_ = false;
    imperfect_ = false;
    metBands_ = 0;
  }

 private:
  bool implausible(int score) const { return score >= kFlagMinPotions && metBands_ > 0 && !imperfect_; }

  GameHost& host_;
  Verification result_;
  bool over_ = false;
  bool byRelease_ = false;  // the input being dispatched is a release (not a click)
  bool imperfect_ = false;
  int metBands_ = 0;
  int score_ = 0;
};

struct OverLimit {
  const char* code;
  std::string message;
};

}  // namespace

Verification verifyReplay(const ReplayText& replay, const std::string& assets, const VerifyLimits& limits) {
  NullBuffer nothing;
  std::ostream out(&nothing);
  const ScriptSettings& s = replay.script.settings;
  HeadlessConfig config;
  config.assets = assets;
  config.platform = s.platform.value_or(PlatformKind::Android);
  config.screen = s.screen.value_or(std::pair{640, 960});
  config.seed = s.seed.value_or(1);
  config.record = s.record;
  config.quiet = true;

  const auto cpuStart = threadCpuTime();
  Runtime* clock = nullptr;
  unsigned calls = 0;
  config.checkpoint = [&] {
    if (clock != nullptr && clock->now() > limits.maxVirtual)
      throw OverLimit{"over_time_limit", "the replay plays longer than " +
                                             std::to_string(limits.maxVirtual / kMicrosPerSecond) + " s of game time"};
    // The thread's CPU clock costs a system call: read it every few steps.
    if (++calls % 16 == 0 && threadCpuTime() - cpuStart > limits.maxCpu)
      throw OverLimit{"over_cpu_limit",
                      "verifying the replay took over " + std::to_string(limits.maxCpu.count()) + " ms of CPU time"};
  };

  const Command* current = nullptr;
  try {
    HeadlessSession session(config, out, out);
    clock = &session.runtime();
    for (const Command& c : replay.script.commands) {
      current = &c;
      if (!c.name.empty() && c.kind != Command::Kind::PgScores) session.named(c.name);
    }
    current = nullptr;
    GameWatcher watcher(session);
    session.start();
    for (const Command& c : replay.script.commands) {
      current = &c;
      session.run(c);
      config.checkpoint();
    }
    watcher.finish();
    return watcher.result();
  } catch (const OverLimit& e) {
    throw Refusal(422, e.code, e.message);
  } catch (const qwel::Failure& e) {
    // Status 1: the game's own files failed, which is the server's fault.
    if (e.status == 1) throw Refusal(500, "internal", std::string("the game cannot start: ") + e.what());
    const std::string where = current ? "line " + std::to_string(current->line) + ": " : "";
    throw Refusal(422, "replay_failed", where + e.what());
  } catch (const RandomExhausted& e) {
    throw Refusal(422, "replay_failed", e.what());
  }
}

}  // namespace qwel::board
