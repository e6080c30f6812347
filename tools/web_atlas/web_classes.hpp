// The atlas size classes the web build adds between the baked 1x and 2x.
#pragma once

namespace qwel::tools {

// Each is made from the 2x level by area sampling and listed in the scene the
// page reads. A phone of 360 points at twice its points draws the stage at
// 1.125 pixels per unit, one of 375 to 400 points at 1.17 to 1.25: 2x would
// send them two and a half to three times the texels they show, and 1.25x
// still a quarter more than a 360-point phone shows.
inline constexpr double kWebClassScales[] = {1.125, 1.25};

}  // namespace qwel::tools
