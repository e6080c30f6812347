/*
 * Synthesises five laughs, each described as a series of syllables and then rendered in one go. A
 * laugh seeds its own Rng with a fixed number, fills in syllables and adds them to a VoiceScore;
 * each group takes its onset from the syllable before it, so the order of these steps matters. The
 * finished score is rendered to dry samples, which are overdriven, brightened and placed in a
 * room. The caller picks a laugh by number.
 */
#include <cmath>
#include <stdexcept>
#include <vector>

#include "sounds.hpp"
#include "voice.hpp"

namespace synth {

namespace {

// Gentle tanh overdrive for a rasping, theatrical voice, then the lab's room.
Mono finish(Mono dry, double drive, double roomSize, double wet) {
  // Dividing by the peak makes the drive act the same at any input level, and dividing by
  // tanh(drive) brings the loudest sample back to 1. With drive 1.8, a sample at half the peak
  // comes out at tanh(0.9) / tanh(1.8), about 0.76, so quiet parts gain most.
  const double peak = peakOf({&dry});
  const double norm = std::tanh(drive);
  for (double& v : dry) v = std::tanh(drive * v / peak) / norm;
  // A touch of presence so the laugh cuts through the music.
  Biquad presence = Biquad::peaking(2600.0, 1.0, 3.0);
  // Comes after the overdrive so that tanh does not flatten the boost again. Peaks may pass 1
  // here.
  for (double& v : dry) v = presence.process(v);
  return addRoom(dry, roomSize, 0.45, wet);
}

// Lays a run of "ha" syllables with evenly spaced onsets; the pitch arc of
// each moves from `f0From` to `f0To` across the run.
void run(VoiceScore& score, std::vector<Syllable>& out, Syllable base, int count, double spacing,
         double f0From, double f0To, double levelFrom, double levelTo) {
  for (int i = 0; i < count; ++i) {
    // Goes from 0 on the first syllable to 1 on the last; a single syllable stays at 0, which
    // avoids dividing by zero. Three syllables from 152 to 134 Hz get 152, 143 and 134.
    const double u = count > 1 ? static_cast<double>(i) / static_cast<double>(count - 1) : 0.0;
    Syllable s = base;
    const double f0 = f0From + (f0To - f0From) * u;
    s.f0Start = f0;
    s.f0Peak = f0 * 1.08;
    s.f0End = f0 * 0.88;
    s.level = levelFrom + (levelTo - levelFrom) * u;
    addSyllable(score, s);
    out.push_back(s);
    // `base` is a copy, so the caller's syllable keeps its first onset.
    base.onset += spacing;
  }
}

// "Mwa-ha-ha-ha-haaa": the classic villain, a trailing held note at the end.
Mono laughMwahaha() {
  Rng rng(0x5151'0001);
  VoiceScore score;
  std::vector<Syllable> syl;
  Syllable mwa;
  mwa.onset = 0.02;
  mwa.nasalOnset = 0.09;
  mwa.voiced = 0.26;
  mwa.f0Start = 150;
  mwa.f0Peak = 178;
  mwa.f0End = 140;
  mwa.roughness = 0.15;
  addSyllable(score, mwa);

  Syllable ha;
  ha.onset = after(mwa, 0.0);
  ha.aspiration = 0.07;
  ha.voiced = 0.12;
  ha.roughness = 0.2;
  run(score, syl, ha, 3, 0.235, 152, 134, 0.92, 0.85);

  // Takes over the settings of `ha`, including its old onset, which has to be replaced or the held
  // note would start on top of the first "ha".
  Syllable last = ha;
  last.onset = after(syl.back(), 0.0);
  last.aspiration = 0.08;
  last.voiced = 0.62;
  last.f0Start = 142;
  last.f0Peak = 152;
  last.f0End = 92;
  last.vibrato = 0.035;
  last.roughness = 0.3;
  last.level = 0.95;
  addSyllable(score, last);

  VoiceOptions options;
  options.tractScale = 0.94;
  return finish(renderVoice(score, syllableEnd(last) + 0.45, rng, options), 1.8, 0.6, 0.28);
}

// "Heh-heh-heh-heh": a low, gravelly snicker, quick and staccato.
Mono laughHeheh() {
  Rng rng(0x5151'0002);
  VoiceScore score;
  std::vector<Syllable> syl;
  Syllable heh;
  heh.onset = 0.03;
  heh.aspiration = 0.045;
  heh.voiced = 0.08;
  heh.tail = 0.03;
  heh.vowel = vowel::kE;
  heh.roughness = 0.45;
  heh.breathiness = 0.8;
  // The starting pitch falls by 2 Hz a syllable, from 112 to 100, and the seventh onset lands at
  // 0.03 + 6 * 0.158 = 0.978 s.
  run(score, syl, heh, 7, 0.158, 112, 100, 1.0, 0.75);
  VoiceOptions options;
  options.tractScale = 0.9;
  options.jitter = 0.02;
  return finish(renderVoice(score, syllableEnd(syl.back()) + 0.35, rng, options), 2.4, 0.5, 0.22);
}

// "Muahahahaha-HAA!": a maniacal cackle climbing in pitch and level.
Mono laughCackle() {
  Rng rng(0x5151'0003);
  VoiceScore score;
  std::vector<Syllable> syl;
  Syllable mua;
  mua.onset = 0.02;
  mua.nasalOnset = 0.07;
  mua.voiced = 0.16;
  mua.f0Start = 125;
  mua.f0Peak = 140;
  mua.f0End = 128;
  mua.level = 0.8;
  addSyllable(score, mua);

  Syllable ha;
  ha.onset = after(mua, 0.0);
  ha.aspiration = 0.045;
  ha.voiced = 0.075;
  ha.tail = 0.025;
  ha.roughness = 0.15;
  run(score, syl, ha, 8, 0.148, 132, 215, 0.78, 1.0);

  Syllable top = ha;
  top.onset = after(syl.back(), 0.0);
  top.aspiration = 0.06;
  top.voiced = 0.38;
  // Carries on the climb, as the run before it ends on a starting pitch of 215 Hz.
  top.f0Start = 225;
  top.f0Peak = 242;
  top.f0End = 170;
  top.vibrato = 0.03;
  top.roughness = 0.2;
  addSyllable(score, top);
  return finish(renderVoice(score, syllableEnd(top) + 0.4, rng, VoiceOptions{}), 1.6, 0.65, 0.3);
}

// "Ho-ho-ho-ho": deep, slow and booming in a bigger room.
Mono laughHoho() {
  Rng rng(0x5151'0004);
  VoiceScore score;
  std::vector<Syllable> syl;
  Syllable ho;
  ho.onset = 0.03;
  ho.aspiration = 0.08;
  ho.voiced = 0.16;
  ho.vowel = vowel::kO;
  ho.roughness = 0.3;
  ho.tilt = 0.2;
  run(score, syl, ho, 5, 0.29, 92, 78, 1.0, 0.85);
  VoiceOptions options;
  options.tractScale = 0.86;
  return finish(renderVoice(score, syllableEnd(syl.back()) + 0.5, rng, options), 2.0, 0.8, 0.32);
}

// "Hm-hm-hm... HA-HA-HAAA": a closed-mouth chuckle bursting into a laugh.
Mono laughChuckleBurst() {
  Rng rng(0x5151'0005);
  VoiceScore score;
  std::vector<Syllable> syl;
  Syllable hm;
  hm.onset = 0.03;
  hm.lipsShut = true;
  hm.aspiration = 0.04;
  hm.voiced = 0.09;
  hm.roughness = 0.2;
  run(score, syl, hm, 3, 0.17, 112, 118, 1.3, 1.4);

  // Starts from a fresh Syllable, not a copy of `hm`, so the shut lips do not carry over.
  Syllable ha;
  ha.onset = after(syl.back(), 0.12);
  ha.aspiration = 0.07;
  ha.voiced = 0.13;
  ha.roughness = 0.25;
  run(score, syl, ha, 2, 0.245, 172, 160, 1.0, 1.0);

  Syllable last = ha;
  // `syl` now holds the three "hm" and then the two "ha", so back() is the second "ha".
  last.onset = after(syl.back(), 0.0);
  last.voiced = 0.5;
  last.f0Start = 182;
  last.f0Peak = 190;
  last.f0End = 118;
  last.vibrato = 0.04;
  last.roughness = 0.3;
  addSyllable(score, last);
  VoiceOptions options;
  options.tractScale = 0.93;
  return finish(renderVoice(score, syllableEnd(last) + 0.45, rng, options), 2.0, 0.6, 0.28);
}

}  // namespace

Mono laugh(int which) {
  switch (which) {
    case 1: return laughMwahaha();
    case 2: return laughHeheh();
    case 3: return laughCackle();
    case 4: return laughHoho();
    case 5: return laughChuckleBurst();
    default: throw std::out_of_range("laughs are numbered 1 to 5");
  }
}

}  // namespace synth
