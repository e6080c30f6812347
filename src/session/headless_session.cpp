#include "session/headless_session.hpp"

#include <cmath>

#include "game/fill_curves.hpp"
#include "game/scene_contract.hpp"
#include "platform/filestore/atomic_file.hpp"
#include "platform/silent/sound_lengths.hpp"
#include "runtime/messages.hpp"
#include "runtime/scene_binary.hpp"
#include "runtime/stage_fit.hpp"

namespace qwel {

namespace {

constexpr Micros kGiveUpAfter = 60 * kMicrosPerSecond;

// The smallest pressing time at which the kind's curve reaches level L (a
// little past its end when it never does), to the last bit of a double. The
// human bot adds its timing error to this aim and rounds to the nearest
// millisecond, so its releases depend on every bit.
double exactPressingTimeFor(int kind, double L) {
  double lo = 0, hi = 4;
  if (fillLevelAt(kind, hi) < L) return hi;
  for (int i = 0; i < 80; ++i) {
    const double mid = (lo + hi) / 2;
    (fillLevelAt(kind, mid) >= L ? hi : lo) = mid;
  }
  return hi;
}

}  // namespace

HeadlessSession::HeadlessSession(const HeadlessConfig& config, std::ostream& out, std::ostream& err)
    : config_(config),
      err_(err),
      display_({config.screen.first, config.screen.second}),
      stores_(config.storeFile ? std::optional<std::filesystem::path>(*config.storeFile) : std::nullopt,
              [this](const std::string& w) { err_ << "qwel-sim: " << escapeControl(w) << '\n'; }) {
  try {
    const std::string scenePath = config.assets + (config.compactScene ? "/scene.bin" : "/scene.json");
    scene_ = config.compactScene ? loadSceneBinaryFile(scenePath) : loadSceneFile(scenePath);
    checkSceneContract(*scene_.root, gameSceneContract(), scenePath);
    sound_ = std::make_unique<SilentSound>(rt_.clock(), soundLengthsIn(config.assets + "/sounds"));
  } catch (const std::exception& e) {
    throw Failure(1, e.what());
  }
  SessionPlan plan;
  plan.platform = config.platform;
  plan.screen = {config.screen.first, config.screen.second};
  plan.seed = config.seed;
  plan.random = config.random;
  plan.record = config.record;
  plan.quiet = config.quiet;
  plan.trace = !config.quiet;  // a quiet run prints no call lines: no logging decorators
  plan.scriptedPictures = true;
  if (config.local)
    plan.services = *config.local;
  else if (config.services)
    plan.services = config.services;
  else
    plan.services = ScriptedServices{config.gcSupported, config.shareAvailable};
  const FrontEnd front{rt_,       *scene_.root,
                       *sound_,   stores_,
                       pictures_, display_,
                       out,       [this](const std::string& w) { err_ << "qwel-sim: " << escapeControl(w) << '\n'; }};
  // The store file is checked before anything runs: a path that names no
  // regular file is a bad command line, and nothing there is touched.
  try {
    session_ = std::make_unique<Session>(front, std::move(plan));
  } catch (const KeptFileError& e) {
    throw Failure(2, std::string(e.what()) + " (--store takes a file)");
  }
  session_->host().observe(outcomes_);
}

void HeadlessSession::start() {
  try {
    host().start();
  } catch (const SceneError& e) {
    throw Failure(1, e.what());
  } catch (const std::runtime_error& e) {
    if (dynamic_cast<const RandomExhausted*>(&e) != nullptr) throw;
    throw Failure(1, e.what());
  }
}

Element& HeadlessSession::named(const std::string& name) {
  try {
    return host().element(name);
  } catch (const UnknownElement& e) {
    throw Failure(2, e.what());
  }
}

void HeadlessSession::advanceBy(double ms) { rt_.advanceTo(rt_.now() + millisToMicros(ms)); }

void HeadlessSession::waitExactly(std::int64_t picos) {
  // Waits add up exactly; only the instant they reach is rounded to the
  // clock's microsecond. After the clock has moved otherwise (win, miss,
  // again), the sum goes on from where it stands.
  if (rt_.now() != waitedTo_) waitCarryPicos_ = 0;
  const std::int64_t total = waitCarryPicos_ + picos;
  const std::int64_t micros = (total + kPicosPerMicro / 2) / kPicosPerMicro;
  waitCarryPicos_ = total - micros * kPicosPerMicro;
  waitedTo_ = rt_.now() + micros;
  if (config_.checkpoint) {
    for (Micros t = rt_.now(); t < waitedTo_;) {
      t = std::min(waitedTo_, t + kMicrosPerSecond);
      rt_.advanceTo(t);
      config_.checkpoint();
    }
  }
  rt_.advanceTo(waitedTo_);
}

namespace {
Command primitive(Command::Kind kind, std::string name = {}) { return Command{kind, 0, std::move(name), 0, {}}; }
}  // namespace

void HeadlessSession::waitUntil(const std::function<bool()>& cond, const std::string& what) {
  const Micros deadline = rt_.now() + kGiveUpAfter;
  while (!cond()) {
    if (config_.checkpoint) config_.checkpoint();
    const Micros next = rt_.nextEventTime();
    if (next > deadline) {
      rt_.advanceTo(deadline);
      throw Failure(4, what + " did not come within 60 s");
    }
    rt_.advanceTo(next);
  }
}

bool HeadlessSession::completePotion(const std::function<double()>& timingErrorMs) {
  GameScene& g = host().game();
  const std::uint64_t completedBefore = outcomes_.completed;
  for (;;) {
    waitUntil([this] { return rt_.input().listensToStagePress(); }, "win: a potion ready to pour");
    Element& band = glassPart(g.rilascio + 1);
    const double middle = band.y() + band.height() / 2;
    const int kind = g.pozione.pose();
    // The perfect aim only has to start the millisecond search early enough,
    // so the curve's closed-form inverse serves it.
    const auto timeFor = timingErrorMs ? exactPressingTimeFor : pressingTimeAt;
    const double pressedSoFar = g.pausa ? timeFor(kind, g.level()) : 0;
    dispatch(primitive(Command::Kind::Press));
    const Micros pressedAt = rt_.now();
    // Aim a little early from the curve, then find the first whole millisecond
    // at which the level the tweens give has reached the middle.
    const Micros predicted = pressedAt + secondsToMicros(std::max(0.0, timeFor(kind, middle) - pressedSoFar));
    const Micros firstWholeMs = (pressedAt + kMicrosPerMilli - 1) / kMicrosPerMilli * kMicrosPerMilli;
    if (timingErrorMs) {
      const Micros aimed = predicted + millisToMicros(timingErrorMs());
      const Micros at = (aimed + kMicrosPerMilli / 2) / kMicrosPerMilli * kMicrosPerMilli;
      rt_.advanceTo(std::max(firstWholeMs, at));
    } else {
      // Each millisecond is probed without running the runtime while nothing
      // else is due before it (the level is then what the tweens will give
      // there); the clock moves only to the instant of the release.
      Element& liquid = glassPart(0);
      Micros t = std::max(firstWholeMs, predicted / kMicrosPerMilli * kMicrosPerMilli - 2 * kMicrosPerMilli);
      for (;; t += kMicrosPerMilli) {
        const std::optional<double> probed = rt_.valueAt(liquid, Prop::Height, t);
        if (!probed) rt_.advanceTo(t);
        if ((probed ? *probed : g.level()) >= middle || t - pressedAt > 5 * kMicrosPerSecond) {
          if (probed) rt_.advanceTo(t);
          break;
        }
      }
    }
    dispatch(primitive(Command::Kind::Release));
    if (outcomes_.completed > completedBefore) return true;
    if (outcomes_.lost) return false;
  }
}

Element& HeadlessSession::glassPart(std::int32_t index) {
  if (index < 0 || index >= static_cast<std::int32_t>(glassParts_.size()))
    return host().game().pozione.child("livello" + std::to_string(index));  // names no band: throws
  Element*& part = glassParts_[static_cast<std::size_t>(index)];
  if (part == nullptr)
    part = &host().game().pozione.child(index == 0 ? std::string("liquido") : "livello" + std::to_string(index));
  return *part;
}

void HeadlessSession::missPotion(double holdMs) {
  waitUntil([this] { return rt_.input().listensToStagePress(); }, "miss: a potion ready to pour");
  dispatch(primitive(Command::Kind::Press));
  advanceBy(holdMs);
  dispatch(primitive(Command::Kind::Release));
}

void HeadlessSession::clickNewGame() {
  GameScene& g = host().game();
  waitUntil([&] { return rt_.input().listensToClick(g.cmdNuovo); }, "again: the new-game button");
  // It rises from below the screen: click at the first whole millisecond at
  // which its centre is on the screen, as a finger could.
  const Micros deadline = rt_.now() + kGiveUpAfter;
  while (!onScreen(Input::centreOf(g.cmdNuovo))) {
    if (rt_.now() >= deadline) throw Failure(4, "again: the new-game button did not come on the screen within 60 s");
    rt_.advanceTo((rt_.now() / kMicrosPerMilli + 1) * kMicrosPerMilli);
  }
  dispatch(primitive(Command::Kind::Click, "cmdNuovo"));
}

bool HeadlessSession::onScreen(Point stage) const {
  const ScreenSize s = display_.screenSize();
  return StageFit::forScreen(s.width, s.height, display_.alignment()).shows(stage, s.width, s.height);
}

void HeadlessSession::dispatch(const Command& c) {
  const std::optional<InputEvent> e = inputEventOf(rt_.now(), c);
  if (!e) return;  // not an input
  try {
    // A finger can touch only the screen: a press at a point off it (an
    // element placed off screen, as the game-over buttons are during play)
    // reaches no element and not the stage. A release there still lifts the
    // finger, as sliding off the edge of a screen does.
    const bool touches = e->kind == InputEvent::Kind::Press || e->kind == InputEvent::Kind::Click;
    if (touches && !onScreen(host().pointOf(*e))) return;
    host().dispatch(*e);
  } catch (const UnknownElement& u) {
    throw Failure(2, u.what());
  }
}

void HeadlessSession::run(const Command& c) {
  using K = Command::Kind;
  switch (c.kind) {
    case K::Wait: waitExactly(c.picos); break;
    case K::Win:
      for (int i = 0; i < static_cast<int>(c.number); ++i)
        if (!completePotion())
          throw Failure(4, "win: the game ended after " + std::to_string(i) + " of " +
                               std::to_string(static_cast<int>(c.number)) + " potions");
      break;
    case K::Miss: missPotion(); break;
    case K::Again: clickNewGame(); break;
    case K::Dump: dump(); break;
    default: dispatch(c); break;
  }
}

void HeadlessSession::dump() { session_->dump(); }

}  // namespace qwel
