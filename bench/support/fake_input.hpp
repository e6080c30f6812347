// Synthetic input through the X server (XTest), as a player's mouse and
// keyboard would give it: the events travel the same path to the game.
#pragma once

#include <string>

namespace qwel::support {

class FakeInput {
 public:
  // Its own connection to display; ok() is false when it cannot be had.
  explicit FakeInput(const std::string& display);
  ~FakeInput();
  FakeInput(const FakeInput&) = delete;
  FakeInput& operator=(const FakeInput&) = delete;
  bool ok() const { return display_ != nullptr; }

  // Root-window coordinates.
  void moveTo(int x, int y);
  void button(bool down);  // the left button
  void key(const char* keysymName, bool down);
  // Waits until the server has taken everything sent.
  void sync();

 private:
  void* display_ = nullptr;
};

}  // namespace qwel::support
