// The desktop front end: the window, the devices, the sound, the store and
// the game, and the frame loop that drives them.
//
// Exact time: every input is dispatched at its own instant. The loop has the
// SDL pump wait for events until the next frame is due (or the next scripted
// input), so an event is taken, and stamped by SDL, as soon as it arrives
// rather than after a blocking buffer swap; then the runtime advances to the
// event's stamp and the event is dispatched. A frame advances the runtime to
// its own time and renders; it is swapped (without waiting for the vertical
// blank) once the GPU has had the time it needed for the last frames, while
// the loop goes on taking events.
#pragma once

#include <cstdint>
#include <ostream>

#include "app/desktop/options.hpp"
#include "runtime/time.hpp"

namespace qwel::desktop {

// What one frame cost, for the benchmark.
struct FrameReport {
  Micros gameTime = 0;
  double updateCpuUs = 0;         // the main thread: inputs, timers, tweens, sound, pictures
  double renderCpuUs = 0;         // the main thread: laying out the scene and issuing GL
  double renderProcessCpuUs = 0;  // the whole process from the draw to the swap (a software GPU's threads too)
  double swapBlockedUs = 0;       // how long the swap held the main thread
  int drawCalls = 0;
  std::size_t quads = 0;
};

// Watches a run from inside (the benchmark); every call is on the main thread.
class Observer {
 public:
  virtual ~Observer() = default;
  virtual void frame(const FrameReport&) {}
  // The main thread enters (true) or leaves (false) the game's own work of a
  // frame: the update (inputs, timers, tweens, sound, pictures) through the
  // renderer's layout, before GL is called.
  virtual void gameCode(bool entering) { (void)entering; }
  // A press or release from the mouse: SDL's stamp (SDL ticks, ms) and the
  // performance counter when it was dispatched.
  virtual void pointer(std::uint32_t sdlStampMs, std::uint64_t dispatchedCounter) {
    (void)sdlStampMs;
    (void)dispatchedCounter;
  }
};

// Runs the game until the window closes or --quit-after; returns the exit status.
int runDesktop(const Options& options, std::ostream& out, std::ostream& err, Observer* observer = nullptr);

}  // namespace qwel::desktop
