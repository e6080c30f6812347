// The feedback layer: what makes a hit feel like one, outside the game's
// rules. It hears the game's events (a host's observer) and keeps the game
// clock after every input and every frame (advanced), and draws its effects
// over the scene (an overlay, drawn by the renderer after the scene)
// and plays its own sound: a flash and sparks when a band is met, a pop of
// the score, a "+1" with a chime for a completed potion, a celebration for a
// new best, a pressed look for every button, fumes over a lost potion, the
// result of a lost game, and the sound on/off toggle in the top bar.
//
// It never changes the game: it hears its events, reads the scene tree, starts
// no tween and no timer of the runtime, and takes only the presses that land
// on its own toggle (the front end keeps those from the game and from the
// replay). So the game's state, console lines and replays are the same with
// it and without it.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "game/game_events.hpp"
#include "seams/sound.hpp"
#include "seams/store.hpp"
#include "runtime/element.hpp"
#include "runtime/overlay.hpp"
#include "runtime/time.hpp"

namespace qwel::feedback {

class FeedbackLayer final : public GameEvents, public Overlay {
 public:
  // root: the scene (the game's elements and the layer's own art,
  // feedbackArt). sound: plays the chime. settings: the store that keeps the
  // sound setting (key "sound", 1 on, 0 off), never the record's. applySound
  // turns all sound on or off; it is called once here with the kept setting.
  FeedbackLayer(const Element& root, SoundSystem& sound, KeyValueStore& settings,
                std::function<void(bool on)> applySound);

  // The game clock, which the layer's effects run on, after each step.
  void advanced(Micros now) { now_ = now; }

  // The game's events start the effects.
  void bandMet(const JudgedRelease& r) override;
  void bandMissed(const JudgedRelease& r) override;
  void potionCompleted(const PotionCompleted& p) override;
  void newBest(const NewBest& b) override;
  void gameOver(const GameOver& g) override;
  void newGame(const NewGame& g) override;

  // A press on the stage at p (stage units): true when the layer takes it
  // (the sound toggle), and then the game must hear neither it nor its release.
  bool takesPress(Point p);
  // The game's input gave this press to button (nullptr: to none); it looks
  // pressed until the release.
  void pressed(const Element* button) { pressed_ = button; }
  void released() {
    pressed_ = nullptr;
    togglePressed_ = false;
  }

  void toggleSound();
  bool soundOn() const { return soundOn_; }
  // Where the toggle lies, in stage units.
  Rect soundToggle() const;

  void drawOn(OverlayCanvas& canvas, const Affine& stageToScreen) const override;

 private:
  struct Band {
    double y = 0, height = 0;
  };
  void drawBandArrows(OverlayCanvas& list, const Affine& s2s) const;
  void drawBandFlash(OverlayCanvas& list, const Affine& s2s) const;
  void drawScore(OverlayCanvas& list, const Affine& s2s) const;
  void drawNewBest(OverlayCanvas& list, const Affine& s2s) const;
  void drawFumes(OverlayCanvas& list, const Affine& s2s) const;
  void drawResult(OverlayCanvas& list, const Affine& s2s) const;
  void drawPressed(OverlayCanvas& list, const Affine& s2s) const;
  void drawToggle(OverlayCanvas& list, const Affine& s2s) const;
  // The layer's art piece `name` (a sprite of feedbackArt's child), drawn so
  // that its bounds fill `where` (stage units).
  void piece(OverlayCanvas& list, const Affine& s2s, const Sprite& s, Rect where, double alpha, Color tint) const;
  double since(std::optional<Micros> start) const;  // seconds since start; negative when none
  // A local service's screen covers the game: the layer keeps out of its way.
  bool modalShowing() const;

  const Element& root_;
  const Element& pozione_;
  const Element& top_;
  const Element& score_;
  const Element& record_;
  std::array<const Element*, 3> bands_{};
  const Sprite& white_;
  const Sprite& glow_;
  const Sprite& puff_;
  const Element& soundOnArt_;
  const Element& soundOffArt_;
  std::unique_ptr<SoundInstance> chime_;
  KeyValueStore& settings_;
  std::function<void(bool)> applySound_;
  bool soundOn_ = true;

  Micros now_ = 0;

  // Effects under way, by their start on the game clock.
  std::optional<Micros> bandMet_;
  Band metBand_;
  double metLevel_ = 0;
  std::optional<Micros> scored_;
  std::optional<Micros> newBest_;
  bool bestThisGame_ = false;
  std::optional<Micros> lost_;
  double lostLevel_ = 0;
  std::optional<Micros> gameOver_;
  std::int32_t finalScore_ = 0;
  double finalBest_ = 0;
  const Element* pressed_ = nullptr;
  bool togglePressed_ = false;
};

}  // namespace qwel::feedback
