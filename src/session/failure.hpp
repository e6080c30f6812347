// A run that cannot start or go on: the exit status its front end ends with
// (qwel-sim's: 1 the game's own files, 2 a bad command line or script line,
// 4 a waiting command gave up) and the message it prints.
#pragma once

#include <stdexcept>
#include <string>

namespace qwel {

class Failure : public std::runtime_error {
 public:
  Failure(int exitStatus, const std::string& message) : std::runtime_error(message), status(exitStatus) {}
  int status;
};

}  // namespace qwel
