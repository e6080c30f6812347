// One game on the page, from its start: its clock and what the page gives
// it (the canvas's size and the page's storage, sound, pictures and share
// sheet); the session composes the rest.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/web/opened_later_sound.hpp"
#include "app/web/web_app.hpp"

namespace qwel::web {

struct PageSession {
  double originMs = 0;  // the page time of the session's game time 0
  Runtime rt;
  LoadedScene scene;
  MemoryStoreOpener scriptStores;  // a scripted session's
  StoreOpener* stores = nullptr;
  std::unique_ptr<SoundSystem> sound;       // a scripted session's, heard by no one
  std::unique_ptr<OpenedLaterSound> heard;  // a live session's, opened after the first frame
  al::AlSoundSystem* alSound = nullptr;     // in heard, once it is open
  bool soundToOpen = false;
  std::vector<std::string> soundsArrived;  // files that came before the sound was open
  struct MadeSound {
    std::string asset;
    int rate;
    std::vector<float> samples;
  };
  std::vector<MadeSound> soundsMade;  // samples the page made before the sound was open
  std::unique_ptr<LateSounds> late;   // over the heard sound: the files come after the first frame
  std::unique_ptr<WatchedSound> watched;
  PagePictureLoader pictures;
  PageClipboard clipboard;
  WebShareSheet share;
  std::unique_ptr<Session> game;  // the stores, the services, the host, the feedback layer, the replay, the script
  bool scripted = false;
  bool scriptToldDone = false;
};

}  // namespace qwel::web
