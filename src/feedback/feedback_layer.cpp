#include "feedback/feedback_layer.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string_view>

#include "game/game_scene.hpp"
#include "runtime/color.hpp"

namespace qwel::feedback {

namespace {

constexpr double kPi = std::numbers::pi;

// How long each effect lasts, in seconds.
constexpr double kFlash = 0.45;
constexpr double kPop = 0.4;
constexpr double kPlusOne = 0.9;
constexpr double kCelebration = 1.8;
constexpr double kResultDelay = 0.6;

constexpr Color kGold = 0xffe94d;
constexpr Color kInk = 0x1c1530;
constexpr Color kFume = 0xb4a8c8;

// The toggle's place in the top bar's coordinates: between the score and
// the best score, clear of the labels, the two buttons and the lamp.
constexpr Rect kToggle{384, 14, 44, 44};

const Sprite& firstSprite(const Element& e) {
  if (e.sprites().empty()) throw std::runtime_error("the feedback art " + e.path() + " has no drawing");
  return e.sprites().front();
}

// A fixed, well-spread number in [0, 1) for particle i's property k.
double scatter(int i, int k) {
  std::uint32_t h = static_cast<std::uint32_t>(i) * 2654435761u ^ static_cast<std::uint32_t>(k) * 40503u;
  h ^= h >> 15;
  h *= 2246822519u;
  h ^= h >> 13;
  return static_cast<double>(h % 10000u) / 10000.0;
}

Affine translate(double x, double y) { return Affine{1, 0, 0, 1, x, y}; }
Affine scaleAbout(Point p, double s) { return Affine{s, 0, 0, s, p.x - s * p.x, p.y - s * p.y}; }

TextStyle boldText(double size, Color fill) {
  TextStyle t;
  t.fontSize = size;
  t.fill = fill;
  t.anchor = TextStyle::Anchor::Middle;
  t.weight = 700;
  return t;
}

// Bold text centred on m's origin, in fill over a dark outline, as the
// scene's labels are drawn (an outlined copy under a plain one).
void outlined(OverlayCanvas& list, std::string_view text, double size, Color fill, double outline, const Affine& m,
              double alpha) {
  TextStyle under = boldText(size, kInk);
  under.stroke = kInk;
  under.strokeWidth = outline;
  list.addText(text, under, m, alpha);
  list.addText(text, boldText(size, fill), m, alpha);
}

}  // namespace

FeedbackLayer::FeedbackLayer(const Element& root, SoundSystem& sound, KeyValueStore& settings,
                             std::function<void(bool)> applySound)
    : root_(root),
      pozione_(root.child("pozione")),
      top_(root.child("_top")),
      score_(root.child("_top").child("txtPunteggio")),
      record_(root.child("_top").child("txtRecord")),
      white_(firstSprite(root.child("feedbackArt").child("white"))),
      glow_(firstSprite(root.child("feedbackArt").child("glow"))),
      puff_(firstSprite(root.child("feedbackArt").child("puff"))),
      soundOnArt_(root.child("feedbackArt").child("soundOn")),
      soundOffArt_(root.child("feedbackArt").child("soundOff")),
      settings_(settings),
      applySound_(std::move(applySound)) {
  for (int n = 0; n < 3; ++n) bands_[n] = &pozione_.child("livello" + std::to_string(n + 1));
  try {
    chime_ = sound.makeInstance("hit");
  } catch (const std::exception&) {
    chime_.reset();  // an older asset folder: the potions score without the chime
  }
  soundOn_ = settings_.read("sound").value_or(1) != 0;
  if (applySound_) applySound_(soundOn_);
}

double FeedbackLayer::since(std::optional<Micros> start) const {
  return start ? static_cast<double>(now_ - *start) / 1e6 : -1;
}

void FeedbackLayer::bandMet(const JudgedRelease& r) {
  bandMet_ = r.at;
  metBand_ = Band{r.bandY, r.bandHeight};
  metLevel_ = r.level;
}

void FeedbackLayer::bandMissed(const JudgedRelease& r) {
  lost_ = r.at;
  lostLevel_ = r.level;
}

void FeedbackLayer::potionCompleted(const PotionCompleted& p) {
  scored_ = p.at;
  if (chime_) chime_->play(0, 0);
}

// Celebrated once a game: the first potion that beats the record.
void FeedbackLayer::newBest(const NewBest& b) {
  if (bestThisGame_) return;
  newBest_ = b.at;
  bestThisGame_ = true;
}

void FeedbackLayer::gameOver(const GameOver& g) {
  gameOver_ = g.at;
  finalScore_ = g.score;
  finalBest_ = g.record;
}

void FeedbackLayer::newGame(const NewGame&) {
  gameOver_.reset();
  lost_.reset();
  newBest_.reset();
  bestThisGame_ = false;
}

Rect FeedbackLayer::soundToggle() const {
  const Affine m = top_.worldTransform();
  const Point a = m.apply({kToggle.x, kToggle.y});
  const Point b = m.apply({kToggle.x + kToggle.w, kToggle.y + kToggle.h});
  return Rect{std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
}

bool FeedbackLayer::modalShowing() const {
  for (const char* name : {"localScreen", "adCard"}) {
    const Element* e = root_.find(name);
    if (e != nullptr && e->visible()) return true;
  }
  return false;
}

bool FeedbackLayer::takesPress(Point p) {
  if (modalShowing() || !soundToggle().contains(p)) return false;
  togglePressed_ = true;
  toggleSound();
  return true;
}

void FeedbackLayer::toggleSound() {
  soundOn_ = !soundOn_;
  settings_.write("sound", soundOn_ ? 1 : 0);
  settings_.flush();
  if (applySound_) applySound_(soundOn_);
}

void FeedbackLayer::piece(OverlayCanvas& list, const Affine& s2s, const Sprite& s, Rect where, double alpha,
                          Color tint) const {
  const Rect& b = s.bounds;
  if (b.w <= 0 || b.h <= 0) return;
  const double sx = where.w / b.w, sy = where.h / b.h;
  list.addSprite(s, Affine{sx, 0, 0, sy, where.x - b.x * sx, where.y - b.y * sy}.then(s2s), alpha, tint);
}

void FeedbackLayer::drawOn(OverlayCanvas& list, const Affine& s2s) const {
  if (modalShowing()) return;
  drawFumes(list, s2s);
  drawBandArrows(list, s2s);
  drawBandFlash(list, s2s);
  drawPressed(list, s2s);
  drawScore(list, s2s);
  drawNewBest(list, s2s);
  drawResult(list, s2s);
  drawToggle(list, s2s);
}

// The band's arrows once more, over the hands and flasks, which can cover a
// band near the brim while they pour.
void FeedbackLayer::drawBandArrows(OverlayCanvas& list, const Affine& s2s) const {
  if (!pozione_.visible()) return;
  for (const Element* band : bands_) {
    if (!band->visible() || band->sprites().empty()) continue;
    const Sprite& s = band->sprites().front();
    const Affine m = band->worldTransform().then(s2s);
    const double alpha = pozione_.alpha() * band->alpha();
    list.addSpritePart(s, Rect{s.rect.x, s.rect.y, -106 - s.rect.x, s.rect.h}, m, alpha);
    list.addSpritePart(s, Rect{106, s.rect.y, s.rect.x + s.rect.w - 106, s.rect.h}, m, alpha);
  }
}

// A met band flashes white and throws golden sparks from its arrows.
void FeedbackLayer::drawBandFlash(OverlayCanvas& list, const Affine& s2s) const {
  const double t = since(bandMet_);
  if (t < 0 || t > kFlash) return;
  const double k = t / kFlash;
  const Affine glass = pozione_.worldTransform();
  const double grow = 10 * k;
  const Point a = glass.apply({-104 - grow, metBand_.y - grow});
  const Point b = glass.apply({104 + grow, metBand_.y + metBand_.height + grow});
  piece(list, s2s, white_, Rect{std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)},
        0.8 * (1 - k), kWhite);
  for (int i = 0; i < 14; ++i) {
    const double side = i % 2 == 0 ? -1 : 1;
    const double angle = (scatter(i, 1) - 0.5) * 1.6;
    const double speed = 160 + 140 * scatter(i, 2);
    const Point from = glass.apply({side * 125, metBand_.y + metBand_.height / 2});
    const Point at{from.x + side * std::cos(angle) * speed * t, from.y + std::sin(angle) * speed * t + 200 * t * t};
    const double r = 16 * (1 - 0.6 * k);
    piece(list, s2s, glow_, Rect{at.x - r, at.y - r, 2 * r, 2 * r}, 1 - k, kGold);
  }
  // A ring of light at the level, where the release was judged.
  const Point level = glass.apply({0, metLevel_});
  const double r = 60 + 120 * k;
  piece(list, s2s, glow_, Rect{level.x - r, level.y - r * 0.3, 2 * r, 0.6 * r}, 0.5 * (1 - k), kGold);
}

// The score pops when it rises, and a "+1" floats up beside it.
void FeedbackLayer::drawScore(OverlayCanvas& list, const Affine& s2s) const {
  const double t = since(scored_);
  if (t < 0) return;
  const auto pop = [&](const Element& label, double at) {
    if (at < 0 || at > kPop) return;
    const double s = 1 + 0.45 * std::sin(kPi * at / kPop);
    const Element* field = label.find("txt");
    const double size = field != nullptr && field->textStyle() ? field->textStyle()->fontSize : 48;
    const double digits = field != nullptr ? static_cast<double>(field->text().size()) : 1;
    // The pivot: the middle of the digits, whatever their anchor.
    const bool end = field != nullptr && field->textStyle() && field->textStyle()->anchor == TextStyle::Anchor::End;
    const Point local{(end ? -0.5 : 0.5) * digits * 0.7 * size, 50 - 0.36 * size};
    const Point pivot = label.worldTransform().apply(local);
    list.addElement(label, top_.worldTransform().then(scaleAbout(pivot, s)).then(s2s), 1, 0xfff2b0);
  };
  pop(score_, t);
  if (t <= kPlusOne) {
    const double k = t / kPlusOne;
    const double alpha = k < 0.55 ? 1 : 1 - (k - 0.55) / 0.45;
    const double s = 0.6 + 0.6 * std::min(1.0, t / 0.15);
    // Beside the score's digits, rising.
    const Element* field = score_.find("txt");
    const double digits = field != nullptr ? static_cast<double>(field->text().size()) : 1;
    const Point at = score_.worldTransform().apply({digits * 34 + 40, 50 - 32 * k});
    outlined(list, "+1", 44, kGold, 9, Affine{s, 0, 0, s, at.x, at.y}.then(s2s), alpha);
  }
}

// A new best: the best score pops, "NEW BEST!" shows under it and confetti
// bursts from it.
void FeedbackLayer::drawNewBest(OverlayCanvas& list, const Affine& s2s) const {
  const double t = since(newBest_);
  if (t < 0 || t > kCelebration) return;
  if (t <= kPop) {
    const double s = 1 + 0.6 * std::sin(kPi * t / kPop);
    const Element* field = record_.find("txt");
    const double digits = field != nullptr ? static_cast<double>(field->text().size()) : 1;
    const Point pivot = record_.worldTransform().apply({-0.5 * digits * 0.7 * 48, 33});
    list.addElement(record_, top_.worldTransform().then(scaleAbout(pivot, s)).then(s2s), 1);
  }
  const Point origin = record_.worldTransform().apply({-40, 30});
  static constexpr Color kConfetti[] = {0xff4fa0, 0x4fb8ff, 0xffe94d, 0x5cff6a, 0xff8a3c, 0xffffff};
  for (int i = 0; i < 36; ++i) {
    const double angle = kPi * (0.15 + 0.7 * scatter(i, 3));  // downwards, spread across
    const double speed = 220 + 320 * scatter(i, 4);
    const double x = origin.x + std::cos(angle) * speed * t * (scatter(i, 5) < 0.5 ? -1 : 1) * 0.9;
    const double y = origin.y - 120 * t + std::sin(angle) * speed * t * 0.4 + 420 * t * t;
    const double spin = 6 * t * (1 + 2 * scatter(i, 6)) + 6 * scatter(i, 7);
    const double w = 8 + 6 * scatter(i, 8), h = 14 * std::abs(std::cos(spin * 1.7));
    const double alpha = t < kCelebration - 0.5 ? 1 : (kCelebration - t) / 0.5;
    const Affine m = Affine::compose(x, y, spin * 57.3, 1, 1);
    const Rect& b = white_.bounds;
    list.addSprite(white_, Affine{w / b.w, 0, 0, std::max(h, 2.0) / b.h, -w / 2 - b.x * w / b.w, -h / 2}.then(m).then(s2s),
                   alpha, kConfetti[i % 6]);
  }
  const double s = std::min(1.0, t / 0.2) * (1 + 0.15 * std::sin(kPi * std::min(1.0, t / 0.4)));
  const double alpha = t < kCelebration - 0.4 ? 1 : (kCelebration - t) / 0.4;
  const Point at = record_.worldTransform().apply({-60, 104});
  outlined(list, "NEW BEST!", 30, kGold, 8, Affine{s, 0, 0, s, at.x, at.y}.then(s2s), alpha);
}

// A lost potion fumes: dark puffs rise from its surface and bubbles boil up
// through the blackened liquid, for as long as the game over lasts.
void FeedbackLayer::drawFumes(OverlayCanvas& list, const Affine& s2s) const {
  const double t = since(lost_) - 0.25;  // once the liquid has turned
  if (t < 0 || !pozione_.visible()) return;
  const double fadeIn = std::min(1.0, t / 0.6);
  const Affine glass = pozione_.worldTransform();
  const Point surface = glass.apply({0, lostLevel_});
  for (int i = 0; i < 6; ++i) {
    const double period = 1.2 + 0.5 * scatter(i, 9);
    const double k = std::fmod(t + period * scatter(i, 10), period) / period;
    const double x = (scatter(i, 11) - 0.5) * 120;
    const double y = lostLevel_ * k * 0.95;  // from the bottom up to the surface
    if (y < 12) continue;
    const Point at = glass.apply({x, y});
    const double r = 3 + 4 * scatter(i, 12);
    piece(list, s2s, glow_, Rect{at.x - r, at.y - r, 2 * r, 2 * r}, 0.85 * fadeIn * std::sin(kPi * k), 0xc8e0a8);
  }
  for (int i = 0; i < 10; ++i) {
    const double period = 2.0 + 0.8 * scatter(i, 13);
    const double k = std::fmod(t + period * scatter(i, 14), period) / period;
    const double drift = std::sin(6.0 * k + 6.0 * scatter(i, 15)) * 18 * k;
    const double x = surface.x + (scatter(i, 16) - 0.5) * 120 + drift;
    const double y = surface.y - 10 - 150 * k;
    const double r = 16 + 38 * k;
    piece(list, s2s, puff_, Rect{x - r, y - r, 2 * r, 2 * r}, 0.7 * fadeIn * std::sin(kPi * k), kFume);
  }
}

// The result of a lost game, on the table front under the new-game button:
// the score, the best, and "NEW!" when it was one.
void FeedbackLayer::drawResult(OverlayCanvas& list, const Affine& s2s) const {
  const double t = since(gameOver_) - kResultDelay;
  if (t < 0) return;
  const double k = std::min(1.0, t / 0.3);
  const double rise = 16 * (1 - k);
  piece(list, s2s, white_, Rect{100, 852 + rise, 440, 58}, 0.78 * k, kInk);
  outlined(list, "SCORE " + std::to_string(finalScore_), 28, 0xffffff, 6, translate(200, 892 + rise).then(s2s), k);
  outlined(list, "BEST " + labelText(finalBest_), 28, 0xffd84a, 6, translate(440, 892 + rise).then(s2s), k);
  if (bestThisGame_) {
    const double s = 1 + 0.08 * std::sin(2 * kPi * t);
    outlined(list, "NEW!", 26, kGold, 6, Affine{s, 0, 0, s, 320, 891 + rise}.then(s2s), k);
  }
}

// A held button looks pushed in: drawn again a little lower and darker.
void FeedbackLayer::drawPressed(OverlayCanvas& list, const Affine& s2s) const {
  if (pressed_ == nullptr || !pressed_->visible()) return;
  const Element* parent = pressed_->parent();
  const Affine parentToStage = parent != nullptr ? (parent->parent() != nullptr ? parent->worldTransform() : Affine{})
                                                 : Affine{};
  list.addElement(*pressed_, parentToStage.then(translate(0, 4)).then(s2s), 1, 0xa8a8b8);
}

void FeedbackLayer::drawToggle(OverlayCanvas& list, const Affine& s2s) const {
  const Rect r = soundToggle();
  const double push = togglePressed_ ? 3 : 0;
  list.addElement(soundOn_ ? soundOnArt_ : soundOffArt_, translate(r.x, r.y + push).then(s2s), 1,
                  togglePressed_ ? 0xc0c0d0 : kWhite);
}

}  // namespace qwel::feedback
