// An axis-aligned rectangle in user units.
#pragma once

namespace qwel::bake {

struct Rect {
    double x = 0, y = 0, w = 0, h = 0;

    bool empty() const { return !(w > 0 && h > 0); }
};

}  // namespace qwel::bake
