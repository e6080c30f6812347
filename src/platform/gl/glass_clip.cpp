#include "platform/gl/glass_clip.hpp"

namespace qwel::gl {

namespace {

// Measured from each pose's drawn outline (assets/scene.svg), 5 units inside
// the path so that the outline's dark stroke covers the cut edge.
constexpr std::pair<double, double> kBeaker[] = {
    {4.5, 84.0}, {10, 88.3}, {16, 89.0}, {500, 89.0}};
constexpr std::pair<double, double> kRoundFlask[] = {
    {4.5, 94.5}, {10, 98.4}, {16, 101.9}, {24, 106.0}, {32, 109.6}, {40, 112.6}, {60, 118.7},
    {90, 125.1}, {120, 129.2}, {160, 132.1}, {200, 133.0}, {240, 131.8}, {280, 128.0}, {320, 121.5},
    {360, 112.3}, {400, 101.9}, {420, 97.1}, {440, 93.4}, {470, 91.0}, {500, 91.0}};
constexpr std::pair<double, double> kConicalFlask[] = {
    {4.5, 139.0}, {10, 144.1}, {16, 145.5}, {24, 145.0}, {60, 139.7}, {120, 130.9}, {200, 119.2},
    {280, 107.5}, {360, 95.8}, {420, 87.0}, {500, 87.0}};
constexpr std::pair<double, double> kTestTube[] = {
    {15, 49.4}, {16, 53.9}, {20, 66.0}, {24, 76.3}, {32, 86.2}, {40, 89.0}, {500, 89.0}};

}  // namespace

GlassProfile glassProfile(int pose) {
  switch (pose) {
    case 1: return kBeaker;
    case 2: return kRoundFlask;
    case 3: return kConicalFlask;
    case 4: return kTestTube;
    default: return {};
  }
}

}  // namespace qwel::gl
