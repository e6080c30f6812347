#include "board/verifier.hpp"

#include <time.h>

#include <cmath>
#include <ostream>
#include <streambuf>

#include "app/sim/session.hpp"
#include "board/refusal.hpp"
#include "game/fill_curves.hpp"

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

// Watches the game through the host's hooks and cuts the run into games.
class GameWatcher {
 public:
  explicit GameWatcher(sim::Session& session) : session_(session) {
    GameHost& host = session.host();
    host.onRecord = [this](const InputEvent& e) { beforeInput(e); };
    host.onStep = [this] { afterStep(); };
  }

  void finish() {
    GameScene& g = session_.game();
    result_.endsInGameOver = over_;
    if (!over_) result_.games.push_back({g.punteggio, implausible(g.punteggio)});
  }
  Verification result() const { return result_; }

 private:
  // A release the game is about to judge: how far its instant lies from the
  // one at which the level reached the band's middle, in pressing time.
  void beforeInput(const InputEvent& e) {
    if (e.kind != InputEvent::Kind::Release || !session_.runtime().input().listensToStageRelease()) return;
    GameScene& g = session_.game();
    const Element& band = g.pozione.child("livello" + std::to_string(g.rilascio + 1));
    const int kind = g.pozione.pose();
    const double middle = band.y() + band.height() / 2;
    const double offsetMs = (pressingTimeAt(kind, g.level()) - pressingTimeAt(kind, middle)) * 1000;
    pending_ = true;
    pendingPerfect_ = std::abs(offsetMs) <= kFlagWindowMs;
  }

  void afterStep() {
    GameScene& g = session_.game();
    const bool metPerfectly = pending_ && pendingPerfect_ && !g.perso;
    if (pending_ && !g.perso) ++metBands_;
    if (pending_ && !g.perso && !pendingPerfect_) imperfect_ = true;
    // A point counted in any other way (a click that poured) is no perfect release.
    if (g.punteggio > lastScore_ && !metPerfectly) imperfect_ = true;
    pending_ = false;
    if (g.perso && !over_) {
      result_.games.push_back({g.punteggio, implausible(g.punteggio)});
      over_ = true;
    } else if (!g.perso && over_) {  // a new game began
      over_ = false;
      imperfect_ = false;
      metBands_ = 0;
    }
    lastScore_ = g.punteggio;
  }

  bool implausible(int score) const { return score >= kFlagMinPotions && metBands_ > 0 && !imperfect_; }

  sim::Session& session_;
  Verification result_;
  bool over_ = false;
  bool pending_ = false, pendingPerfect_ = false;
  bool imperfect_ = false;
  int metBands_ = 0;
  int lastScore_ = 0;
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
  sim::SessionConfig config;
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
    sim::Session session(config, out, out);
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
  } catch (const sim::SimFailure& e) {
    // Status 1: the game's own files failed, which is the server's fault.
    if (e.status == 1) throw Refusal(500, "internal", std::string("the game cannot start: ") + e.what());
    const std::string where = current ? "line " + std::to_string(current->line) + ": " : "";
    throw Refusal(422, "replay_failed", where + e.what());
  } catch (const RandomExhausted& e) {
    throw Refusal(422, "replay_failed", e.what());
  }
}

}  // namespace qwel::board
