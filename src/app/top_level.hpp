// The outermost frame of an entry point: whatever its body throws that
// nothing below caught becomes a message on standard error and the exit
// status for an unexpected failure, never an abort. Exceptions are the
// failure policy everywhere (the web build compiles with -fwasm-exceptions),
// so this catch is the last one.
#pragma once

#include <exception>
#include <iostream>

#include "runtime/messages.hpp"

namespace qwel {

template <class Body>
int runTopLevel(const char* program, int unexpectedStatus, Body&& body) noexcept {
  try {
    return body();
  } catch (const std::exception& e) {
    std::cout.flush();
    std::cerr << program << ": " << escapeControl(e.what()) << '\n';
  } catch (...) {
    std::cout.flush();
    std::cerr << program << ": an unexpected failure\n";
  }
  return unexpectedStatus;
}

}  // namespace qwel
