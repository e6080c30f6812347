#include "session/session.hpp"

#include <utility>

#include "platform/sim/sim_devices.hpp"
#include "runtime/seeded_random.hpp"
#include "services/game_config.hpp"
#include "session/headless_session.hpp"
#include "session/state_dump.hpp"

namespace qwel {

namespace {
LocalAchievements localAchievements() { return LocalAchievements{gameConfig().playGamesAchievements}; }
}  // namespace

Session::Session(const FrontEnd& front, SessionPlan plan)
    : rt_(front.runtime),
      log_(std::make_unique<EventLog>(rt_.clock(), front.out, plan.quiet, plan.flushEachLine)),
      console_(std::make_unique<LogConsole>(*log_)),
      nullAds_(plan.platform == PlatformKind::Ios),
      advance_([this](Micros t) { host_->frame(t); }) {
  if (plan.random)
    random_ = std::make_unique<sim::ScriptedRandom>(*plan.random);
  else
    random_ = std::make_unique<SeededRandom>(plan.seed);
  // The record's store is opened before anything runs (one that cannot be
  // stops the session here); a record given is written and flushed as if an
  // earlier run had saved it, before the store's calls are traced.
  KeyValueStore& records = front.stores.open(kRecordStore);
  if (plan.record) {
    records.write(kRecordKey, *plan.record);
    records.flush();
  }
  initialRecord_ = records.read(kRecordKey);
  if (plan.script != nullptr) makeTimeline(plan);

  composeServices(front, plan);
  const HostSeams seams{front.sound,          front.stores,        front.pictures, noAccelerometer_,
                        front.display,        *console_,           *random_,       *clients_.ads,
                        *clients_.gameCenter, *clients_.playGames, *clients_.share};
  host_ = std::make_unique<GameHost>(rt_, front.scene, seams,
                                     HostOptions{plan.trace ? log_.get() : nullptr, plan.scriptedPictures});
  host_->observe(gameOvers_);
  if (plan.feedback) {
    feedback_ = std::make_unique<feedback::FeedbackLayer>(front.scene, front.sound, front.stores.open(kSettingsStore),
                                                          plan.applySound);
    host_->observe(*feedback_);
  }
  if (plan.keepReplay) {
    replay_.emplace(
        Replay::Settings{plan.seed, plan.platform, {plan.screen.width, plan.screen.height}, initialRecord_});
    host_->onRecord = [this](const InputEvent& e) { replay_->add(e); };
  }
  if (feedback_ || board_ != nullptr) {
    // After every event the host dispatches (at the event's own instant, so a
    // scripted run draws the same frames every time) and after every frame:
    // a held button shows pushed in, and each game over, once the new-game
    // button listens, sends the session so far.
    host_->onStep = [this] {
      if (feedback_) {
        const Input& in = rt_.input();
        feedback_->pressed(in.fingerDown() ? in.pressTarget() : nullptr);
        feedback_->advanced(rt_.now());
      }
      if (std::exchange(gameOvers_.heard, false)) postReplay();
    };
  }
}

Session::~Session() = default;

void Session::composeServices(const FrontEnd& front, const SessionPlan& plan) {
  clients_ = {&nullAds_, &nullGameCenter_, &nullPlayGames_, &nullShare_};
  if (const auto* scripted = std::get_if<ScriptedServices>(&plan.services)) {
    nullGameCenter_ = NullGameCenter(scripted->gcSupported);
    nullShare_ = NullShareSheet(scripted->shareAvailable);
    return;
  }
  // The stand-ins play through the sound too (an ad card silences the game):
  // traced, their requests are call lines as well.
  if (plan.trace) servicesSound_ = std::make_unique<LoggingSound>(front.sound, *log_);
  SoundSystem& sound = servicesSound_ ? static_cast<SoundSystem&>(*servicesSound_) : front.sound;
  if (const auto* make = std::get_if<MakeServices>(&plan.services)) {
    clients_ = (*make)(rt_, front.scene, sound);
    return;
  }
  const LocalServices& l = std::get<LocalServices>(plan.services);
  local_ = makeLocalServices(rt_, front.scene, sound, plan.platform == PlatformKind::Ios, localAchievements(), l.folder,
                             l.pictures, l.clipboard != nullptr ? *l.clipboard : noClipboard_, front.warn, l.today);
  clients_ = {local_.ads.get(), local_.gameCenter.get(), local_.playGames.get(),
              l.share != nullptr ? l.share : local_.share.get()};
  board_ = l.board;
  if (board_ != nullptr && board_->ranked()) {
    boardCards_ = std::make_unique<board::BoardCards>(*board_, *local_.book, *local_.screens, localAchievements());
    boardPlayGames_ = std::make_unique<board::BoardPlayGames>(*board_, *local_.playGames, *boardCards_);
    boardGameCenter_ = std::make_unique<board::BoardGameCenter>(*board_, *local_.gameCenter, *boardCards_);
    clients_.gameCenter = boardGameCenter_.get();
    clients_.playGames = boardPlayGames_.get();
  } else if (board_ != nullptr || l.boardConfigured) {
    local_.screens->toast(board::kUnrankedToast);
  }
}

void Session::makeTimeline(const SessionPlan& plan) {
  HeadlessConfig c;
  c.assets = plan.assets;
  c.compactScene = plan.compactScene;
  c.platform = plan.platform;
  c.screen = {plan.screen.width, plan.screen.height};
  c.seed = plan.seed;
  c.random = plan.random;
  c.record = initialRecord_;
  // With the stand-ins the headless run has them too (their screens take
  // presses as they will on the front end), kept in memory and saving nothing.
  if (const auto* l = std::get_if<LocalServices>(&plan.services)) c.local = LocalServices{{}, {}, nullptr, l->today};
  if (const auto* make = std::get_if<MakeServices>(&plan.services)) c.services = *make;
  if (const auto* scripted = std::get_if<ScriptedServices>(&plan.services)) {
    c.gcSupported = scripted->gcSupported;
    c.shareAvailable = scripted->shareAvailable;
  }
  timeline_ = timelineOf(*plan.script, c, plan.scriptName, std::holds_alternative<ScriptedServices>(plan.services));
}

std::optional<std::string> Session::replayText() const {
  if (!replay_) return std::nullopt;
  return replay_->text(rt_.now());
}

void Session::input(const InputEvent& e) {
  advance(e.at);
  if (feedback_) {
    if (e.kind == InputEvent::Kind::Press && e.point) {
      feedbackFinger_ = feedback_->takesPress(*e.point);
      if (feedbackFinger_) return;
    } else if (e.kind == InputEvent::Kind::Release && std::exchange(feedbackFinger_, false)) {
      feedback_->released();
      return;
    }
  }
  host_->dispatch(e);
}

void Session::toggleSound() {
  if (feedback_) feedback_->toggleSound();
}

void Session::feedScript(Micros upTo) {
  while (next_ < timeline_.size() && timeline_[next_].at <= upTo) {
    const TimedStep& step = timeline_[next_++];
    if (step.input) {
      advance(step.at);
      host_->dispatch(*step.input);
    } else {
      if (step.at > rt_.now()) advance(step.at);
      dump();
    }
  }
}

void Session::dump() { log_->state(stateJson(host_->game(), rt_)); }

void Session::postReplay() {
  if (board_ != nullptr && board_->ranked() && replay_) board_->submit(replay_->text(rt_.now()));
}

}  // namespace qwel
