// A request the board turns away: the HTTP status, a stable error code and a
// message for people. Thrown by the board's layers, answered by the API.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace qwel::board {

class Refusal : public std::runtime_error {
 public:
  Refusal(int httpStatus, std::string errorCode, const std::string& message, std::int64_t retryAfterSeconds = 0)
      : std::runtime_error(message), status(httpStatus), code(std::move(errorCode)), retryAfter(retryAfterSeconds) {}
  int status;
  std::string code;
  std::int64_t retryAfter;  // seconds, for a 429's Retry-After; 0: none
};

}  // namespace qwel::board
