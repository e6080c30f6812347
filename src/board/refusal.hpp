// A request the board turns away: the HTTP status, a stable error code and a
// message for people. Thrown by the board's layers, answered by the API.
#pragma once

#include <stdexcept>
#include <string>

namespace qwel::board {

class Refusal : public std::runtime_error {
 public:
  Refusal(int httpStatus, std::string errorCode, const std::string& message)
      : std::runtime_error(message), status(httpStatus), code(std::move(errorCode)) {}
  int status;
  std::string code;
};

}  // namespace qwel::board
