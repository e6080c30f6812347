// One finger from the mouse, touches and Space: never a doubled press, and a
// release only from what pressed.
#include <gtest/gtest.h>

#include "platform/sdl/finger.hpp"

namespace qwel::sdl {
namespace {

using S = Finger::Source;

TEST(FingerTest, TheFirstSourceDownOwnsTheFingerUntilItComesUp) {
  struct Step {
    bool down;
    S source;
    std::int64_t touch;
    bool dispatched;
  };
  const std::vector<std::vector<Step>> cases = {
      {{true, S::Mouse, 0, true}, {false, S::Mouse, 0, true}},
      // Space while the mouse is down presses nothing, and its release releases nothing.
      {{true, S::Mouse, 0, true}, {true, S::Space, 0, false}, {false, S::Space, 0, false}, {false, S::Mouse, 0, true}},
      // A second touch is not a second finger; only the first touch lifts it.
      {{true, S::Touch, 7, true}, {true, S::Touch, 8, false}, {false, S::Touch, 8, false}, {false, S::Touch, 7, true}},
      // A release with nothing down (the press went to another window) is nothing.
      {{false, S::Mouse, 0, false}, {true, S::Space, 0, true}, {false, S::Space, 0, true}},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    Finger f;
    for (std::size_t k = 0; k < cases[i].size(); ++k) {
      const Step& s = cases[i][k];
      EXPECT_EQ(s.down ? f.down(s.source, s.touch) : f.up(s.source, s.touch), s.dispatched)
          << "case " << i << " step " << k;
    }
    EXPECT_FALSE(f.isDown()) << "case " << i;
  }
}

TEST(FingerTest, CancelLiftsWhateverHoldsIt) {
  Finger f;
  EXPECT_FALSE(f.cancel());
  f.down(S::Space);
  EXPECT_TRUE(f.cancel());
  EXPECT_FALSE(f.up(S::Space));
  EXPECT_TRUE(f.down(S::Mouse));
}

}  // namespace
}  // namespace qwel::sdl
