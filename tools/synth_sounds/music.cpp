// The lab tune: 16 bars of D minor at 120 BPM (32 s). A bouncing bass with
// organ stabs and a creeping celesta tune for eight bars, then a theremin
// wail over an organ pad and celesta arpeggios; bar 16 turns back to bar 1.
//
// Every note is written into the loop modulo its length, so tails ringing
// past the end land at the start; the reverb runs over two periods and keeps
// the second, so its tail wraps too. The last sample flows into the first.
#include <array>
#include <cmath>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "sounds.hpp"

namespace synth {

namespace {

constexpr double kBeat = 0.5;  // s, 120 BPM
constexpr int kBeatsPerBar = 4;
constexpr int kBars = 16;
constexpr std::size_t kBeatSamples = 22050;
constexpr std::size_t kLoopSamples = kBeatSamples * kBeatsPerBar * kBars;

double midiToHz(double midi) { return 440.0 * std::pow(2.0, (midi - 69.0) / 12.0); }

// "C#5" -> 73. Names are a letter, optional # or b, and an octave digit.
double noteNumber(const std::string& name) {
  static constexpr std::array<int, 7> kSemitone{9, 11, 0, 2, 4, 5, 7};  // A..G
  if (name.size() < 2 || name[0] < 'A' || name[0] > 'G') throw std::invalid_argument(name);
  int semitone = kSemitone[static_cast<std::size_t>(name[0] - 'A')];
  std::size_t pos = 1;
  if (name[pos] == '#') {
    ++semitone;
    ++pos;
  } else if (name[pos] == 'b') {
    --semitone;
    ++pos;
  }
  const int octave = std::stoi(name.substr(pos));
  return static_cast<double>(12 * (octave + 1) + semitone);
}

struct Note {
  double beat;    // start, in beats from the top of the loop
  double length;  // beats
  double midi;
};

// Parses "D5:1 F5:0.5 r:0.5 ..." (note or rest, colon, length in beats)
// laid end to end from `startBeat`.
std::vector<Note> phrase(const std::string& text, double startBeat) {
  std::vector<Note> notes;
  std::istringstream in(text);
  std::string token;
  double beat = startBeat;
  while (in >> token) {
    const auto colon = token.find(':');
    if (colon == std::string::npos) throw std::invalid_argument(token);
    const double length = std::stod(token.substr(colon + 1));
    const std::string name = token.substr(0, colon);
    if (name != "r") notes.push_back({beat, length, noteNumber(name)});
    beat += length;
  }
  return notes;
}

// A stereo loop with a mono reverb send, written circularly.
class LoopMix {
 public:
  LoopMix() : left_(kLoopSamples, 0.0), right_(kLoopSamples, 0.0), send_(kLoopSamples, 0.0) {}

  // Adds `sound` at `beat`, panned (-1 left .. 1 right, equal power), with
  // `reverb` of it sent to the room.
  void add(double beat, const Mono& sound, double gain, double pan, double reverb) {
    const double angle = (pan + 1.0) * kPi / 4.0;
    addStereo(beat, sound, sound, gain * std::cos(angle), gain * std::sin(angle), reverb * gain);
  }

  void addStereo(double beat, const Mono& l, const Mono& r, double gainL, double gainR,
                 double reverb) {
    const auto start = static_cast<std::size_t>(std::llround(beat * kBeatSamples));
    for (std::size_t i = 0; i < l.size(); ++i) {
      const std::size_t at = (start + i) % kLoopSamples;
      left_[at] += gainL * l[i];
      right_[at] += gainR * r[i];
      send_[at] += reverb * 0.5 * (l[i] + r[i]);
    }
  }

  Stereo finish(double wet) const {
    Reverb room(0.62, 0.5);
    Stereo out{left_, right_};
    for (int pass = 0; pass < 2; ++pass) {
      for (std::size_t i = 0; i < kLoopSamples; ++i) {
        const auto [l, r] = room.process(send_[i]);
        if (pass == 1) {
          out.left[i] += wet * l;
          out.right[i] += wet * r;
        }
      }
    }
    return out;
  }

 private:
  Mono left_, right_, send_;
};

// Raised-cosine ramp from 0 to 1 over `length` seconds.
double ramp(double t, double length) {
  return t >= length ? 1.0 : 0.5 * (1.0 - std::cos(kPi * t / length));
}

// Releases a held note: 1 until `end`, then a raised-cosine fall over `release`.
double gate(double t, double end, double release) {
  if (t <= end) return 1.0;
  if (t >= end + release) return 0.0;
  return 0.5 * (1.0 + std::cos(kPi * (t - end) / release));
}

// Round plucked bass with a springy pitch bounce on each attack.
Mono bass(double midi, double beats) {
  const double f = midiToHz(midi);
  const double held = beats * kBeat;
  const std::size_t n = samplesFor(held + 0.07);
  Mono out(n);
  double phase = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    const double t = timeOf(i);
    phase += kTwoPi * f * (1.0 + 0.03 * std::exp(-t / 0.02)) / kRate;
    // A phone's speaker plays little of the fundamental, so the upper
    // partials carry the line there: the ear hears the missing root.
    const double tone = 0.6 * std::sin(phase) +
                        (0.4 + 0.25 * std::exp(-t / 0.15)) * std::sin(2.0 * phase) +
                        (0.28 + 0.15 * std::exp(-t / 0.08)) * std::sin(3.0 * phase) +
                        0.16 * std::sin(4.0 * phase) + 0.08 * std::sin(5.0 * phase);
    out[i] = tone * ramp(t, 0.004) * std::exp(-t / 0.35) * gate(t, held, 0.06);
  }
  return out;
}

// Celesta: a struck bar, its inharmonic upper partials dying fast.
Mono celesta(double midi, double beats) {
  constexpr std::array<double, 4> kRatio{1.0, 2.76, 5.40, 8.93};
  constexpr std::array<double, 4> kLevel{1.0, 0.35, 0.18, 0.1};
  constexpr std::array<double, 4> kDecay{0.9, 0.15, 0.05, 0.02};
  const double f = midiToHz(midi);
  const double held = beats * kBeat;
  const std::size_t n = samplesFor(held + 0.5);
  Mono out(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double t = timeOf(i);
    double v = 0.0;
    for (std::size_t k = 0; k < kRatio.size(); ++k) {
      if (f * kRatio[k] < 0.45 * kRate) {
        v += kLevel[k] * std::exp(-t / kDecay[k]) * std::sin(kTwoPi * f * kRatio[k] * t);
      }
    }
    const double damper = t <= held ? 1.0 : std::exp(-(t - held) / 0.12);
    out[i] = v * ramp(t, 0.0015) * damper * gate(t, held + 0.35, 0.15);
  }
  return out;
}

// Drawbar organ (sub-octave, unison, octave, twelfth, fifteenth) with a
// gentle vibrato; `cents` detunes the copy for the other side so the pair
// beats slowly like a rotating speaker.
using Drawbars = std::array<double, 5>;
constexpr Drawbars kStabDrawbars{0.5, 1.0, 0.55, 0.3, 0.18};
constexpr Drawbars kPadDrawbars{0.4, 1.0, 0.25, 0.0, 0.0};

Mono organ(double midi, double beats, const Drawbars& drawbars, double cents, double vibratoPhase) {
  constexpr std::array<double, 5> kRatio{0.5, 1.0, 2.0, 3.0, 4.0};
  const double f = midiToHz(midi) * std::pow(2.0, cents / 1200.0);
  const double held = beats * kBeat;
  const std::size_t n = samplesFor(held + 0.06);
  Mono out(n);
  double phase = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    const double t = timeOf(i);
    phase += kTwoPi * f * (1.0 + 0.003 * std::sin(kTwoPi * 6.2 * t + vibratoPhase)) / kRate;
    double v = 0.0;
    for (std::size_t k = 0; k < kRatio.size(); ++k) v += drawbars[k] * std::sin(kRatio[k] * phase);
    out[i] = v * ramp(t, 0.008) * gate(t, held, 0.05);
  }
  return out;
}

// Theremin: one continuous voice gliding between the notes of a phrase,
// each note swelling in and its vibrato growing as it is held.
Mono theremin(const std::vector<Note>& notes, double& startBeat) {
  startBeat = notes.front().beat;
  const double end = (notes.back().beat + notes.back().length - startBeat) * kBeat;
  Curve pitch(notes.front().midi);
  Curve swell(0.0);
  for (const Note& note : notes) {
    const double at = (note.beat - startBeat) * kBeat;
    if (at > 0.0) {
      pitch.add(at, pitch.lastValue());
      swell.add(at, 0.8);
    }
    pitch.add(at + 0.09, note.midi);
    swell.add(at + 0.14, 1.0);
  }
  const std::size_t n = samplesFor(end + 0.3);
  Mono out(n);
  double phase = 0.0;
  std::size_t noteIndex = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const double t = timeOf(i);
    while (noteIndex + 1 < notes.size() && (notes[noteIndex + 1].beat - startBeat) * kBeat <= t) {
      ++noteIndex;
    }
    const double held = t - (notes[noteIndex].beat - startBeat) * kBeat;
    const double vibrato = 0.012 * ramp(std::min(held, 0.4), 0.4) * std::sin(kTwoPi * 5.6 * t);
    phase += kTwoPi * midiToHz(pitch.at(t)) * (1.0 + vibrato) / kRate;
    const double tone = std::sin(phase) + 0.12 * std::sin(2.0 * phase) + 0.04 * std::sin(3.0 * phase);
    out[i] = tone * swell.at(t) * ramp(t, 0.15) * gate(t, end - 0.1, 0.35);
  }
  return out;
}

Mono kick() {
  const std::size_t n = samplesFor(0.4);
  Mono out(n);
  double phase = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    const double t = timeOf(i);
    phase += kTwoPi * (48.0 + 90.0 * std::exp(-t / 0.035)) / kRate;
    // The thump under a small speaker's reach, the knock of its attack above.
    const double knock = std::sin(6.0 * phase) * std::exp(-t / 0.012);
    out[i] = (0.6 * std::sin(phase) + 0.5 * knock) * ramp(t, 0.001) * std::exp(-t / 0.16) *
             gate(t, 0.33, 0.06);
  }
  return out;
}

// Finger-snap / clap: three quick bursts of band-passed noise.
Mono snap(Rng& rng) {
  const std::size_t n = samplesFor(0.22);
  Mono out(n);
  Biquad band = Biquad::bandpass(1900.0, 1.4);
  for (std::size_t i = 0; i < n; ++i) {
    const double t = timeOf(i);
    double env = 0.0;
    for (double burst : {0.0, 0.011}) {
      if (t >= burst) env += std::exp(-(t - burst) / 0.004);
    }
    if (t >= 0.022) env += std::exp(-(t - 0.022) / 0.04);
    out[i] = band.process(rng.normal()) * env * ramp(t, 0.0005) * gate(t, 0.18, 0.04);
  }
  return out;
}

// Woodblock: the lab clock's tick and tock.
Mono woodblock(double f, Rng& rng) {
  const std::size_t n = samplesFor(0.15);
  Mono out(n);
  Biquad click = Biquad::bandpass(3000.0, 2.0);
  for (std::size_t i = 0; i < n; ++i) {
    const double t = timeOf(i);
    const double v = std::sin(kTwoPi * f * t) * std::exp(-t / 0.03) +
                     0.5 * std::sin(kTwoPi * 2.7 * f * t) * std::exp(-t / 0.012) +
                     0.4 * click.process(rng.normal()) * std::exp(-t / 0.002);
    out[i] = v * ramp(t, 0.0005) * gate(t, 0.12, 0.03);
  }
  return out;
}

struct Chord {
  const char* root;              // bass root
  const char* fifth;             // bass fifth
  std::array<const char*, 3> tones;  // organ voicing
};

constexpr Chord kDm{"D2", "A2", {"A3", "D4", "F4"}};
constexpr Chord kGm{"G2", "D3", {"G3", "Bb3", "D4"}};
constexpr Chord kBb{"Bb2", "F2", {"Bb3", "D4", "F4"}};
constexpr Chord kA7{"A2", "E2", {"A3", "C#4", "G4"}};

constexpr std::array<const Chord*, kBars> kProgression{
    &kDm, &kDm, &kGm, &kDm, &kBb, &kGm, &kA7, &kA7,
    &kDm, &kDm, &kGm, &kDm, &kBb, &kA7, &kDm, &kA7};

const char* const kCelestaTune =
    "A5:0.5 Bb5:0.5 A5:0.5 G#5:0.5 A5:1 D5:1 "
    "F5:0.5 E5:0.5 F5:0.5 A5:0.5 D6:1.5 r:0.5 "
    "Bb5:0.5 C6:0.5 Bb5:0.5 A5:0.5 Bb5:1 G5:1 "
    "F5:0.5 E5:0.5 D5:0.5 E5:0.5 F5:1 A4:1 "
    "D5:0.5 F5:0.5 Bb5:0.5 D6:0.5 C6:0.5 Bb5:0.5 A5:1 "
    "G5:0.5 Bb5:0.5 D6:0.5 G6:0.5 F6:0.5 E6:0.5 D6:1 "
    "C#6:1 E6:0.5 C#6:0.5 A5:1 G5:1 "
    "E5:0.5 F5:0.5 G5:0.5 A5:0.5 C#6:1 r:1";

const char* const kThereminTune =
    "D5:2 F5:1 A5:1 "
    "A5:1.5 G5:0.5 F5:1 E5:1 "
    "D5:1 G5:2 Bb5:1 "
    "A5:4 "
    "Bb5:1.5 A5:0.5 G5:1 F5:1 "
    "E5:2 G5:1 C#6:1 "
    "D6:2 A5:1 F5:1 "
    "E5:1 C#5:1 A4:2";

}  // namespace

Stereo music() {
  Rng rng(0x5180'0001);
  LoopMix mix;

  for (int bar = 0; bar < kBars; ++bar) {
    const Chord& chord = *kProgression[static_cast<std::size_t>(bar)];
    const Chord& next = *kProgression[static_cast<std::size_t>((bar + 1) % kBars)];
    const double top = bar * kBeatsPerBar;
    const double root = noteNumber(chord.root);
    const double nextRoot = noteNumber(next.root);

    // Bass: root, octave, fifth... and a chromatic step into the next bar.
    const double approach = nextRoot == root ? noteNumber(chord.fifth) : nextRoot - 1.0;
    const std::array<std::pair<double, double>, 6> bassLine{{{0.0, root},
                                                             {1.0, root + 12.0},
                                                             {1.5, noteNumber(chord.fifth)},
                                                             {2.0, root},
                                                             {3.0, root + 12.0},
                                                             {3.5, approach}}};
    for (const auto& [beat, midi] : bassLine) {
      const double length = beat == 0.0 || beat == 2.0 ? 0.45 : 0.3;
      mix.add(top + beat, bass(midi, length), 0.4, 0.0, 0.05);
    }

    // Organ: off-beat stabs in the first half, a soft pad under the theremin.
    for (std::size_t v = 0; v < chord.tones.size(); ++v) {
      const double midi = noteNumber(chord.tones[v]);
      const double phaseShift = static_cast<double>(v);
      if (bar < 8) {
        for (double beat : {1.0, 3.0}) {
          mix.addStereo(top + beat, organ(midi, 0.4, kStabDrawbars, 0.0, phaseShift),
                        organ(midi, 0.4, kStabDrawbars, 4.0, phaseShift + 1.5), 0.08, 0.08, 0.3);
        }
      } else {
        mix.addStereo(top, organ(midi, 3.9, kPadDrawbars, 0.0, phaseShift),
                      organ(midi, 3.9, kPadDrawbars, 4.0, phaseShift + 1.5), 0.05, 0.05, 0.35);
      }
    }

    // Celesta arpeggios answer the theremin in the second half.
    if (bar >= 8) {
      constexpr std::array<std::size_t, 8> arp{0, 1, 2, 1, 2, 0, 2, 1};
      for (std::size_t k = 0; k < arp.size(); ++k) {
        if (k == 0) continue;  // leave the downbeat to the theremin
        const double midi = noteNumber(chord.tones[arp[k]]) + 24.0;
        mix.add(top + 0.5 * static_cast<double>(k), celesta(midi, 0.4), 0.12,
                k % 2 == 0 ? 0.45 : 0.15, 0.5);
      }
    }

    // Drums: kick on 1 and 3, snap on 2 and 4, tick-tock on the off-beats.
    for (double beat : {0.0, 2.0}) mix.add(top + beat, kick(), 0.55, 0.0, 0.05);
    for (double beat : {1.0, 3.0}) mix.add(top + beat, snap(rng), 0.22, 0.1, 0.2);
    for (int k = 0; k < 4; ++k) {
      const bool tick = k % 2 == 0;
      mix.add(top + 0.5 + k, woodblock(tick ? 1250.0 : 900.0, rng), 0.12, tick ? -0.45 : 0.45,
              0.2);
    }
    if (bar == 7 || bar == 15) mix.add(top + 3.5, snap(rng), 0.18, -0.1, 0.25);
  }

  for (const Note& note : phrase(kCelestaTune, 0.0)) {
    mix.add(note.beat, celesta(note.midi, note.length), 0.3, 0.25, 0.45);
  }
  double thereminStart = 0.0;
  const Mono wail = theremin(phrase(kThereminTune, 8.0 * kBeatsPerBar), thereminStart);
  mix.add(thereminStart, wail, 0.3, -0.25, 0.5);

  Stereo out = mix.finish(2.0);
  // Balanced for a phone's speaker, which turns deep bass into nothing but
  // lost loudness: a gentle cut under about 130 Hz. The filter first runs
  // over one whole period so that its state at the start is the loop's own
  // and the seam stays seamless.
  for (Mono* channel : {&out.left, &out.right}) {
    Biquad lowCut = Biquad::highpass(130.0, 0.6);
    for (double v : *channel) lowCut.process(v);
    for (double& v : *channel) v = lowCut.process(v);
  }
  return out;
}

}  // namespace synth
