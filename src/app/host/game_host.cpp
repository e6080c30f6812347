#include "app/host/game_host.hpp"

#include <algorithm>
#include <optional>
#include <vector>

#include "app/host/answer_gates.hpp"
#include "app/host/event_log.hpp"
#include "app/host/logging_seams.hpp"
#include "runtime/stage_fit.hpp"

namespace qwel {

namespace {
// The display as the game sets it: the stage alignment it asked for is kept,
// to tell which stage points lie on the screen.
class KeptAlignment final : public Display {
 public:
  explicit KeptAlignment(Display& inner) : inner_(inner) {}
  ScreenSize screenSize() const override { return inner_.screenSize(); }
  void setRenderQuality(RenderQuality q) override { inner_.setRenderQuality(q); }
  void setStageAlignment(StageAlignment a) override {
    alignment_ = a;
    inner_.setStageAlignment(a);
  }
  StageAlignment alignment() const { return alignment_; }

 private:
  Display& inner_;
  StageAlignment alignment_ = StageAlignment::Bottom;
};

// Hands each of the game's events on to the host's observers.
class EventFanout final : public GameEvents {
 public:
  std::vector<GameEvents*> observers;

  void bandMet(const JudgedRelease& r) override { each(&GameEvents::bandMet, r); }
  void bandMissed(const JudgedRelease& r) override { each(&GameEvents::bandMissed, r); }
  void potionCompleted(const PotionCompleted& e) override { each(&GameEvents::potionCompleted, e); }
  void newBest(const NewBest& e) override { each(&GameEvents::newBest, e); }
  void gameOver(const GameOver& e) override { each(&GameEvents::gameOver, e); }
  void newGame(const NewGame& e) override { each(&GameEvents::newGame, e); }
  void recordAdopted(const RecordAdopted& e) override { each(&GameEvents::recordAdopted, e); }

 private:
  template <class Event>
  void each(void (GameEvents::*heard)(const Event&), const Event& e) const {
    for (GameEvents* o : observers) (o->*heard)(e);
  }
};

Element* findByName(Element& e, const std::string& name) {
  for (const auto& c : e.children()) {
    if (c->name() == name) return c.get();
    if (Element* found = findByName(*c, name)) return found;
  }
  return nullptr;
}
}  // namespace

// The seams as the game sees them: the front end's, each behind its logging
// decorator when tracing, and the answering ones behind the host's gates.
struct GameHost::Parts {
  Parts(GameHost& host, Runtime& rt, Element& root, const HostSeams& s, const HostOptions& o)
      : logged(o.trace != nullptr ? std::make_optional<Logged>(s, *o.trace) : std::nullopt),
        sink([&host](InputEvent e) {
          e.at = host.rt_.now();
          host.dispatch(e);
        }),
        display(s.display),
        accelerometer(s.accelerometer, sink),
        pictures(s.pictures, sink, o.scriptedPictures),
        gameCenter(logged ? static_cast<GameCenterClient&>(logged->gameCenter) : s.gameCenter, sink),
        playGames(logged ? static_cast<PlayGamesClient&>(logged->playGames) : s.playGames, sink),
        share(logged ? static_cast<ShareSheet&>(logged->share) : s.share, sink),
        platform{{logged ? static_cast<SoundSystem&>(logged->sound) : s.sound,
                  logged ? static_cast<StoreOpener&>(logged->stores) : s.stores, pictures, accelerometer, display,
                  s.console, s.random, logged ? static_cast<AdClient&>(logged->ads) : s.ads, gameCenter, playGames,
                  share},
                 rt,
                 root,
                 events} {}

  struct Logged {
    Logged(const HostSeams& s, EventLog& log)
        : sound(s.sound, log), stores(s.stores, log), ads(s.ads, log), gameCenter(s.gameCenter, log),
          playGames(s.playGames, log), share(s.share, log) {}
    LoggingSound sound;
    LoggingStores stores;
    LoggingAds ads;
    LoggingGameCenter gameCenter;
    LoggingPlayGames playGames;
    LoggingShare share;
  };
  std::optional<Logged> logged;
  host::AnswerSink sink;
  KeptAlignment display;
  host::GatedAccelerometer accelerometer;
  host::GatedPictures pictures;
  host::GatedGameCenter gameCenter;
  host::GatedPlayGames playGames;
  host::GatedShare share;
  EventFanout events;
  GamePlatform platform;
};

GameHost::GameHost(Runtime& rt, Element& sceneRoot, const HostSeams& seams, HostOptions options)
    : rt_(rt), root_(sceneRoot), parts_(std::make_unique<Parts>(*this, rt, sceneRoot, seams, options)) {
  rt_.input().setStage(&root_);
  game_ = std::make_unique<GameScene>(parts_->platform);
}

GameHost::~GameHost() = default;

void GameHost::start() { game_->start(); }

void GameHost::observe(GameEvents& observer) { parts_->events.observers.push_back(&observer); }

void GameHost::unobserve(GameEvents& observer) { std::erase(parts_->events.observers, &observer); }

Element& GameHost::element(const std::string& name) const {
  Element* e = root_.findPath(name);
  if (e == nullptr) e = findByName(root_, name);
  if (e == nullptr) throw UnknownElement("the scene has no element named '" + name + "'");
  return *e;
}

Point GameHost::pointOf(const InputEvent& e) const {
  if (e.point) return *e.point;
  return e.target.empty() ? kFreePoint : Input::centreOf(element(e.target));
}

bool GameHost::onScreen(Point stage) const {
  const ScreenSize s = parts_->display.screenSize();
  return StageFit::forScreen(s.width, s.height, parts_->display.alignment()).shows(stage, s.width, s.height);
}

void GameHost::record(InputEvent e) {
  if (!onRecord) return;
  e.at = rt_.now();
  e.point.reset();
  e.picture.reset();
  onRecord(e);
}

void GameHost::recordNamed(const InputEvent& e) {
  if (!onRecord) {
    if (!e.target.empty()) (void)element(e.target);  // an unknown name is refused all the same
    return;
  }
  InputEvent named = e;
  if (!e.target.empty()) named.target = element(e.target).path();
  record(named);
}

void GameHost::press(const InputEvent& e) {
  Input& input = rt_.input();
  if (!e.point) {
    // A finger can touch only the screen: a press at a point off it (an
    // element placed off screen, as the game-over buttons are during play)
    // reaches no element and not the stage.
    recordNamed(e);
    if (const Point p = pointOf(e); onScreen(p)) input.pointerDown(p);
    return;
  }
  input.pointerDown(*e.point);
  // A press a button took is recorded on that button; any other press on
  // the free point. Under a screen shown over the game only that screen's
  // buttons hear a press: one that no button took is not recorded.
  const Element* target = input.pressTarget();
  if (input.modal() != nullptr && target == nullptr) return;
  if (!onRecord) return;
  InputEvent heard = e;
  heard.target = target != nullptr ? target->path() : std::string();
  record(heard);
}

void GameHost::release(const InputEvent& e) {
  Input& input = rt_.input();
  if (!e.point) {
    recordNamed(e);
    input.pointerUp(pointOf(e));
    return;
  }
  // A release over the button that took the press clicks it: recorded on
  // that button; otherwise on the free point, where it clicks nothing.
  if (onRecord) {
    const Element* target = input.pressTarget();
    const bool onTarget = target != nullptr && Input::hits(*target, *e.point);
    if (input.modal() == nullptr || onTarget) {
      InputEvent heard = e;
      heard.target = onTarget ? target->path() : std::string();
      record(heard);
    }
  }
  input.pointerUp(*e.point);
}

void GameHost::dispatch(const InputEvent& e) {
  using K = InputEvent::Kind;
  // Everything due at the event's instant runs before it, also what an
  // earlier event at that same instant set due then: two inputs at one
  // instant act alike whether or not a frame came between them.
  rt_.advanceTo(std::max(e.at, rt_.now()));
  Parts& p = *parts_;
  switch (e.kind) {
    case K::Press: press(e); break;
    case K::Release: release(e); break;
    case K::Click: {
      InputEvent down = e, up = e;
      down.kind = K::Press;
      up.kind = K::Release;
      if (e.point) {
        press(down);
        release(up);
        break;
      }
      recordNamed(e);
      const Point at = pointOf(e);
      if (!onScreen(at)) break;
      rt_.input().pointerDown(at);
      rt_.input().pointerUp(at);
      break;
    }
    case K::Tilt: record(e); p.accelerometer.deliver(e.number); break;
    case K::Deactivate: record(e); rt_.deactivated(); break;
    case K::Activate: record(e); rt_.activated(); break;
    case K::GcAuth: record(e); p.gameCenter.deliverAuthenticated(); break;
    case K::GcScore: record(e); p.gameCenter.deliverScore(e.number); break;
    case K::GcNoScore: record(e); p.gameCenter.deliverScore(std::nullopt); break;
    case K::PgSignIn: record(e); p.playGames.deliverSignedIn(); break;
    case K::PgScores: record(e); p.playGames.deliverScores(e); break;
    case K::PictureLoaded:
    case K::PictureFailed: record(e); p.pictures.deliver(e); break;
    case K::ShareDone: record(e); p.share.deliverDone(); break;
  }
  if (onStep) onStep();
}

void GameHost::frame(Micros now) {
  // Also at the present instant: what the last dispatch set due now runs now.
  rt_.advanceTo(std::max(now, rt_.now()));
  if (onStep) onStep();
}

}  // namespace qwel
