// The one exception type of the scene baker: every failure is reported as a
// BakeError whose message names the file, line and element involved.
#pragma once

#include <stdexcept>
#include <string>

namespace qwel::bake {

class BakeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace qwel::bake
