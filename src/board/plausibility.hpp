// Whether a game's releases could be a person's. A pure judgement: it sees
// only the timing of each release against its band, on the pressing-time
// scale, and answers with a verdict and, when it doubts, the reasons for a
// reviewer. Two ways to fail it, both measured against the player's own
// releases: errors tighter than any person's, and a run longer (or tidier)
// than its own spread of errors explains. Every threshold and its source is
// in this header; docs/board-operations.md explains the model.
#pragma once

#include <string>
#include <vector>

namespace qwel::board {

// One judged release. Times are milliseconds of pressing time relative to
// the instant the level reached the band's middle (late is positive), so a
// band's edges carry the fill curve's speed there: a fast fill makes a
// narrow window.
struct Release {
  double offsetMs = 0;    // when the finger came up
  double earliestMs = 0;  // the band's lower edge: the earliest release that meets it
  double latestMs = 0;    // its upper edge: the latest
  int curve = 0;          // the fill curve the band lies on: a person's aim may differ by curve
  bool met = true;
};

struct Verdict {
  bool human = true;
  std::vector<std::string> reasons;  // empty when human
};

Verdict judgeRun(const std::vector<Release>& releases);

// The model's thresholds, in one place with their sources.
//
// Human timing. The tightest spreads published for people timing one action
// to a moving target are a few milliseconds: expert table-tennis players'
// bat-ball contact in an attacking drive (Bootsma & van Wieringen 1990,
// J. Exp. Psych.: Human Perception and Performance 16(1):21-29, standard
// deviations of about 2 to 5 ms) - a continuously guided stroke, timed in a
// lab without any input device. Pressing a button when a moving light
// reaches a mark (coincidence-anticipation timing, the Bassin-timer studies
// of sport science) and tapping with a beat (Repp 2005, "Sensorimotor
// synchronization: a review of the tapping literature", Psychonomic
// Bulletin & Review 12(6):969-992) show spreads of tens of milliseconds in
// most people, less in trained ones; rhythm games, whose best grade is a
// window of about one 60 Hz frame either side, are the most practised case
// of the latter. A touchscreen adds its own spread
// (Lee & Oulasvirta 2016, "Modelling error rates in temporal pointing",
// CHI '16:1857-1868: touchscreens are much worse at temporal pointing than
// physical buttons), and a 60 Hz screen samples the level once per 16.7 ms.
//
// The floor below errs towards people: a spread of 3 ms (normal-equivalent
// standard deviation), at the bottom of the table-tennis figures, is taken
// as possible; only releases clustered more tightly than that, with the
// chance below, are refused as tighter than any person's.
namespace plausibility {

// Half of a person's releases lie farther than this from the person's own
// aim (the median absolute deviation of a normal spread of 3 ms).
constexpr double kSpreadFloorMs = 2.0;

// The chance, for a person, of a run that a test refuses: each test refuses
// only what a person at the test's most generous reading would produce less
// often than this.
constexpr double kChance = 1e-7;

// The releases a game needs before any test speaks.
constexpr int kMinReleases = 8;

// A curve's releases are measured from their own aim once there are this
// many (a person's aim is often early on one curve and late on another).
constexpr int kCurveAimMin = 10;

// A person's errors stray: beyond this many robust standard deviations from
// the aim lie 13% of a normal spread's releases; a person is granted to show
// only kTailShare of that before a spread without strays is refused.
constexpr double kTailCut = 1.5;
constexpr double kTailShare = 0.5;

// No spread is taken as narrower than this (whole-millisecond stamps).
constexpr double kSmallestScaleMs = 0.5;

}  // namespace plausibility

}  // namespace qwel::board
