// GameScene: the whole game. Its fields are the scene's nine top-level
// elements and the game's state record; its member functions are every
// handler. The definition is split by subsystem:
//   game/startup.cpp    start-up, the record store, screen fitting, activation
//   game/rounds.cpp     new game, new potion and the swap of the glass
//   game/pouring.cpp    press and release, fill curves, judging
//   game/scoring.cpp    the win and lose branches
//   presentation/       the doctor's breathing, idle moves, reactions and voice; the lamp
//   services/           the ad cadence, the game service, sharing
#pragma once

#include <array>
#include <utility>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "game/element_path.hpp"
#include "game/game_platform.hpp"

namespace qwel {

// The store the game keeps its record in between runs, and the record's key.
inline constexpr const char* kRecordStore = "qwel.kvd";
inline constexpr const char* kRecordKey = "record";

class GameScene {
 public:
  // Binds the scene's elements by name; the scene must hold the game's contract.
  explicit GameScene(GamePlatform& platform);
  GameScene(const GameScene&) = delete;
  GameScene& operator=(const GameScene&) = delete;

  // The start-up sequence: runs once, to its end, before any handler.
  void start();

  // --- handlers and operations ---
  void onActive();
  void onExit();
  void nuovoGioco();
  void nuovaPozione();
  void _dopoAnimazione();
  void _dopoAnimazione2();
  void _mouseDown();
  void _mouseUp();

  // presentation/
  void ispiro();
  void espiro();
  void ftimerMovimentiCasuali();
  void animazioneVinto();
  void resetTesta();
  void risataMalvagia();
  void emettiSospiro();
  void animazioneDocPerso();
  void onAccUpdate(const AccelerometerReading& reading);

  // services/
  void checkChartBoost();
  void setupGameKit();
  void loginGameCenterOK();
  void getGCLocalScore();
  void onSignedIn();
  void onScoresLoaded(const ScoresLoaded& notice);
  void submitScore(std::int32_t score);
  void submitScoreIOS(std::int32_t score);
  void updateAchievement();
  void mostraLeaderboard();
  void fcmdShare();
  void onComplete(const Picture& picture);

  // --- the scene's top-level elements ---
  Element& _top;
  Element& _tutorial;
  Element& cmdNuovo;
  Element& tavolo;
  Element& doc;
  Element& luce;
  Element& manoDX;
  Element& manoSX;
  Element& pozione;

  // --- the state record ---
  AdClient* chartboost = nullptr;  // the ad client
  std::int32_t tentativi = 0;  // games lost since the last interstitial
  std::int32_t tentativiMax = 0;  // lost games until the next interstitial; one more after each
  bool IOS = false;  // the platform is iOS (Game Center), else Android (Play Games)
  std::unique_ptr<SoundInstance> canzone;  // the music
  std::unique_ptr<SoundInstance> _riempimento;  // the fill sound
  std::shared_ptr<Playback> cRiempimento;  // the fill sound's playing while pouring
  std::int32_t _pausa = 0;  // where the fill sound stopped, in ms: the next pour resumes it there
  KeyValueStore* sho = nullptr;  // the record store
  bool DX = false;  // which hand pours next: flips at every press
  std::int32_t rilascio = 0;  // releases judged in this potion: the band being judged is rilascio + 1
  bool perso = false;  // the game is lost
  std::int32_t punteggio = 0;  // potions completed in this game: the score
  std::int32_t numLivelli = 0;  // bands in this potion (2 or 3)
  bool pausa = false;  // a pour of this potion was released: the next press goes on from the level
  double tempBarraY = 0;  // the stage height that fits the screen's width (1.5 x width)
  std::int32_t OFFSET_LIV = 0;  // a band is MIN_LIV plus less than OFFSET_LIV units high
  std::int32_t MIN_LIV = 0;  // a band's least height
  TimerId timerMovimentiCasuali = 0;  // the doctor's idle moves
  std::unique_ptr<SoundInstance> suonoBaffi;  // the moustache's sound
  std::shared_ptr<Playback> cDoc;  // the doctor's voice playing
  // The doctor's laughs and sighs, each made on its first play and played
  // again from then on.
  std::array<std::unique_ptr<SoundInstance>, 5> risate_, sospiri_;
  std::optional<TimerId> _resetTesta;  // the head's return to rest, while pending
  Picture bitmp;  // the share picture: blank until loaded
  PictureLoader* loader = nullptr;  // the picture loader
  ShareSheet* shareSheet = nullptr;  // the share sheet
  // _SHAREMSG, the share message's end (platform and store link): C++ keeps
  // names that begin with an underscore and a capital for itself.
  std::string SHAREMSG;
  GameCenterClient* gamekit = nullptr;  // the Game Center client, on iOS only
  std::unique_ptr<LeaderboardQuery> localGK;  // the local player's score query
  PlayGamesClient* playGames = nullptr;  // the Play Games client, on Android only
  bool _logged = false;  // the player is signed in to the game service
  std::string _leadName;  // the leaderboard
  Accelerometer* my_acc = nullptr;  // the accelerometer

  // --- queries for front ends and tests ---
  // One of "arriving", "ready", "pouring", "between", "gameover": derived from
  // the inputs listened to and the flags, as no field holds it.
  const char* stateName() const;
  // The stored record, or nothing before the store is opened.
  std::optional<double> record() const;
  // The level on the fill axis: the liquid's height.
  double level() const;

 private:
  GamePlatform& platform_;
  Runtime& rt_;
  Tweens& tweens_;
  // pozione.liquido, found at the first reading of the level.
  mutable Element* liquid_ = nullptr;

  void setupAds();
  void setupSharing();
  void setupGameService();
  void openRecordStore();
  // The record written as the very next step before a flush, as every write of it is.
  void storeRecord(double value);
  void fitScreen();
  void winBranch();
  void loseBranch();
  void requestFillCurve(int kind);
  // The release being judged against band, at the level judged.
  JudgedRelease judged(const Element& band, double level) const;
  // Writes the same text to both fields of a label (txtPunteggio or txtRecord).
  void showOnLabel(const char* label, const std::string& text);
  double random() { return platform_.random.next(); }
  // int(random x n): a whole number from 0 to n - 1.
  std::int32_t randomBelow(std::int32_t n);
  // The element at a dotted path below the scene, looked up once per path
  // (the scene's elements live as long as the game). An open-addressed
  // table keyed by the path's hash, with room to spare, so that a look-up is
  // a probe or two.
  Element& element(ElementPath path);
  struct CachedElement {
    std::uint32_t hash = 0;
    std::string_view path;  // empty: a free slot
    Element* element = nullptr;
  };
  std::array<CachedElement, 128> elementCache_{};
  // Band n (1 to 3) of the glass: pozione.livello<n>.
  Element& livello(std::int32_t n);
};

// Numbers on labels: decimal digits, no sign for 0, no fraction part for whole
// numbers (12, not 12.0; 1e15 in full), the shortest fraction that reads back
// as the value for others (12.0000001, 0.0000001), no exponent, no grouping.
std::string labelText(double value);

}  // namespace qwel
