// One game on the page: its clock, its seams and its host, from its start.
#pragma once

#include "app/web/opened_later_sound.hpp"
#include "app/web/web_app.hpp"

namespace qwel::web {

struct Session {
  double originMs = 0;  // the page time of the session's game time 0
  Runtime rt;
  std::unique_ptr<EventLog> log;
  std::unique_ptr<LogConsole> console;
  LoadedScene scene;
  MemoryPageStorage scriptStorage;            // a scripted session's stores
  std::unique_ptr<PageStoreOpener> ownStores;  // over scriptStorage
  StoreOpener* stores = nullptr;
  std::unique_ptr<SoundSystem> sound;     // a scripted session's, heard by no one
  std::unique_ptr<OpenedLaterSound> heard;  // a live session's, opened after the first frame
  al::AlSoundSystem* alSound = nullptr;   // in heard, once it is open
  bool soundToOpen = false;
  std::vector<std::string> soundsArrived;  // files that came before the sound was open
  struct MadeSound {
    std::string asset;
    int rate;
    std::vector<float> samples;
  };
  std::vector<MadeSound> soundsMade;  // samples the page made before the sound was open
  std::unique_ptr<LateSounds> late;  // over the heard sound: the files come after the first frame
  std::unique_ptr<WatchedSound> watched;
  std::unique_ptr<LoggingSound> servicesSound;
  std::unique_ptr<SeededRandom> random;
  NullAccelerometer noAccelerometer;  // the host hears readings as tilt events
  PagePictureLoader pictures;
  PageClipboard clipboard;
  LocalServiceSet local;
  BoardSeams board;  // over local, when the live session plays on the board's ticket
  // Game overs heard since the last step, to post the replay from the step.
  struct GameOvers final : GameEvents {
    bool heard = false;
    void gameOver(const GameOver&) override { heard = true; }
  } gameOvers;
  WebShareSheet share;
  NullAdClient nullAds;
  NullGameCenter nullGameCenter{true};
  NullPlayGames nullPlayGames;
  NullShareSheet nullShare{true};
  std::unique_ptr<GameHost> host;
  std::unique_ptr<feedback::FeedbackLayer> feedback;
  bool feedbackFinger = false;  // the finger that is down went to the layer's toggle
  std::optional<Replay> replay;
  std::vector<TimedStep> timeline;
  std::size_t next = 0;
  bool scripted = false;
  bool scriptToldDone = false;

  bool scriptRunning() const { return next < timeline.size(); }
};

}  // namespace qwel::web
