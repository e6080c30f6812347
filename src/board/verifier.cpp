#include "board/verifier.hpp"

#include <ostream>
#include <stdexcept>
#include <streambuf>

#include "board/plausibility.hpp"
#include "board/refusal.hpp"
#include "board/thread_cpu.hpp"
#include "game/fill_curves.hpp"
#include "session/headless_session.hpp"

namespace qwel::board {

namespace {

// Output nobody reads: the quiet session's state lines and warnings.
class NullBuffer : public std::streambuf {
 protected:
  int_type overflow(int_type c) override { return traits_type::not_eof(c); }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

// A release judged at `level` against a band of the kind's curve, on the
// pressing-time scale the plausibility model reads.
Release releaseOf(int kind, double level, double bandY, double bandHeight) {
  const double middle = pressingTimeAt(kind, bandY + bandHeight / 2);
  auto ms = [&](double L) { return (pressingTimeAt(kind, L) - middle) * 1000; };
  return {ms(level), ms(bandY), ms(bandY + bandHeight), kind, true};
}

std::string joined(const std::vector<std::string>& parts) {
  std::string out;
  for (const std::string& p : parts) out += (out.empty() ? "" : "; ") + p;
  return out;
}

// Hears the game's events, cuts the run into games and collects each game's
// releases for the plausibility model (a click on the stage pours for no
// time and is judged as a release too).
class GameWatcher final : public GameEvents {
 public:
  explicit GameWatcher(HeadlessSession& session) : host_(session.host()) { host_.observe(*this); }
  ~GameWatcher() override { host_.unobserve(*this); }
  GameWatcher(const GameWatcher&) = delete;
  GameWatcher& operator=(const GameWatcher&) = delete;

  // The games so far, the one still running judged on its releases so far.
  Verification result() const {
    Verification v = result_;
    v.endsInGameOver = over_;
    if (!over_) v.games.push_back(proven(score_));
    return v;
  }

  void bandMet(const JudgedRelease& r) override { judged(r, true); }
  void bandMissed(const JudgedRelease& r) override { judged(r, false); }
  void potionCompleted(const PotionCompleted& p) override { score_ = p.score; }
  void gameOver(const GameOver& g) override {
    result_.games.push_back(proven(g.score));
    over_ = true;
  }
  void newGame(const NewGame&) override {
    score_ = 0;
    if (!over_) return;
    over_ = false;
    releases_.clear();
  }

 private:
  void judged(const JudgedRelease& r, bool met) {
    Release release = releaseOf(r.kind, r.level, r.bandY, r.bandHeight);
    release.met = met;
    releases_.push_back(release);
  }

  ProvenGame proven(int score) const {
    const Verdict v = judgeRun(releases_);
    return {score, !v.human, joined(v.reasons)};
  }

  GameHost& host_;
  Verification result_;
  bool over_ = false;
  int score_ = 0;
  std::vector<Release> releases_;  // the running game's
};

struct OverLimit {
  const char* code;
  std::string message;
};

Command waitOf(std::int64_t picos) {
  Command c{Command::Kind::Wait, 0, {}, static_cast<double>(picos) / static_cast<double>(kPicosPerMilli), {}, picos};
  return c;
}

}  // namespace

bool plainInputsOnly(const ReplayText& replay) {
  for (const Command& c : replay.script.commands)
    if (c.kind == Command::Kind::Win || c.kind == Command::Kind::Miss || c.kind == Command::Kind::Again) return false;
  return true;
}

struct SessionVerification::State {
  NullBuffer nothing;
  std::ostream out{&nothing};
  HeadlessConfig config;
  std::unique_ptr<HeadlessSession> session;
  std::unique_ptr<GameWatcher> watcher;
  // The limits and CPU clock of the call under way, read by the checkpoint.
  const VerifyLimits* limits = nullptr;
  std::chrono::nanoseconds cpuStart{};
  unsigned calls = 0;
  // What has been played: its inputs, the exact sum of its waits.
  bool started = false, spent = false, plain = true;
  std::size_t inputs = 0;
  std::int64_t endPicos = 0;

  void checkpoint() {
    const Micros now = session->runtime().now();
    if (now > limits->maxVirtual)
      throw OverLimit{"over_time_limit", "the replay plays longer than " +
                                             std::to_string(limits->maxVirtual / kMicrosPerSecond) + " s of game time"};
    if (limits->maxGameTime && now > *limits->maxGameTime)
      throw OverLimit{"over_ticket_age",
                      "the replay plays more game time than has passed since its ticket was issued (" +
                          std::to_string(*limits->maxGameTime / kMicrosPerSecond) + " s, with the slack for clocks)"};
    // The thread's CPU clock costs a system call: read it every few steps.
    if (++calls % 16 == 0 && threadCpuTime() - cpuStart > limits->maxCpu)
      throw OverLimit{"over_cpu_limit",
                      "verifying the replay took over " + std::to_string(limits->maxCpu.count()) + " ms of CPU time"};
  }
};

SessionVerification::SessionVerification(const ReplayText& first, const std::string& assets)
    : state_(std::make_unique<State>()) {
  State& s = *state_;
  const ScriptSettings& settings = first.script.settings;
  s.config.assets = assets;
  s.config.platform = settings.platform.value_or(PlatformKind::Android);
  s.config.screen = settings.screen.value_or(std::pair{640, 960});
  s.config.seed = settings.seed.value_or(1);
  s.config.record = settings.record;
  s.config.quiet = true;
  s.config.checkpoint = [&s] {
    if (s.limits != nullptr) s.checkpoint();
  };
  try {
    s.session = std::make_unique<HeadlessSession>(s.config, s.out, s.out);
  } catch (const qwel::Failure& e) {
    throw Refusal(500, "internal", std::string("the game cannot start: ") + e.what());
  }
}

SessionVerification::~SessionVerification() = default;

bool SessionVerification::resumable() const { return state_->started && !state_->spent && state_->plain; }
std::size_t SessionVerification::inputsPlayed() const { return state_->inputs; }
Micros SessionVerification::gameTime() const { return state_->session->runtime().now(); }

Verification SessionVerification::play(const ReplayText& replay, const VerifyLimits& limits) {
  State& s = *state_;
  if (s.spent || (s.started && (!s.plain || !plainInputsOnly(replay))))
    throw std::logic_error("a verification carried on where it cannot be");
  s.limits = &limits;
  s.cpuStart = threadCpuTime();
  // Spent unless it ends well: a refused replay leaves the game part played.
  s.spent = true;
  const Command* current = nullptr;
  try {
    HeadlessSession& session = *s.session;
    for (const Command& c : replay.script.commands) {
      current = &c;
      if (!c.name.empty() && c.kind != Command::Kind::PgScores) session.named(c.name);
    }
    current = nullptr;
    const bool resuming = s.started;
    if (!s.started) {
      s.watcher = std::make_unique<GameWatcher>(session);
      session.start();
      s.started = true;
    }
    // Carrying on: the commands up to the played inputs are skipped; the
    // first new input comes after a wait from the played end to its instant.
    bool joined = !resuming;
    std::int64_t at = 0;
    std::size_t seen = 0, played = 0;
    for (const Command& c : replay.script.commands) {
      current = &c;
      if (!joined) {
        if (c.kind == Command::Kind::Wait) {
          at += c.picos;
          continue;
        }
        if (c.kind == Command::Kind::Dump || seen++ < s.inputs) continue;
        joined = true;
        session.run(waitOf(at - s.endPicos));
        s.checkpoint();
      }
      session.run(c);
      if (c.kind != Command::Kind::Wait && c.kind != Command::Kind::Dump) ++played;
      s.checkpoint();
    }
    current = nullptr;
    if (!joined && replay.endPicos > s.endPicos) {
      session.run(waitOf(replay.endPicos - s.endPicos));
      s.checkpoint();
    }
    s.limits = nullptr;
    s.inputs = std::max(s.inputs, replay.inputs.size());
    s.endPicos = std::max(s.endPicos, replay.endPicos);
    s.plain = s.plain && plainInputsOnly(replay);
    s.spent = false;
    Verification v = s.watcher->result();
    v.inputsPlayed = played;
    return v;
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

Verification verifyReplay(const ReplayText& replay, const std::string& assets, const VerifyLimits& limits) {
  SessionVerification v(replay, assets);
  return v.play(replay, limits);
}

}  // namespace qwel::board
