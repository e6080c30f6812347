// An instant or a duration in whole microseconds, the game's one unit of time.
#pragma once

#include <cstdint>

namespace qwel {

using Micros = std::int64_t;

}  // namespace qwel
