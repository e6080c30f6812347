// A point in stage units, the plain datum every layer passes around.
#pragma once

namespace qwel {

struct Point {
  double x = 0;
  double y = 0;
};

}  // namespace qwel
