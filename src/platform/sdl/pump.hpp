// SDL's events as the host's timed input: a mouse button, a touch and the
// Space key as one finger, focus and minimising as deactivate/activate, the
// accelerometer (or the arrow keys) as tilt. Each event is stamped with its
// own instant of game time, taken from SDL's stamp, never earlier than the
// game clock. The waiting for events lives here too: a loop waits in waitFor
// so that an event is taken, and stamped, the moment it arrives.
#pragma once

#include <cstdint>

#include "platform/sdl/devices.hpp"
#include "platform/sdl/finger.hpp"
#include "runtime/clock.hpp"
#include "runtime/stage_fit.hpp"
#include "seams/input_event.hpp"

union SDL_Event;

namespace qwel::sdl {

class Window;

// What a key asks of the front end rather than of the game.
enum class AppCommand : std::uint8_t {
  Quit,         // the window was closed
  CloseScreen,  // Escape: close the screen on top (a local service's)
  ToggleSound,  // M: sound on or off
};

class PumpSink {
 public:
  virtual ~PumpSink() = default;
  // Whether the player's input goes to the game now (not while a script
  // plays); a release is always passed, so that a press is never left held.
  virtual bool takesLiveInput() const = 0;
  virtual void input(const InputEvent& e) = 0;
  virtual void command(Micros at, AppCommand c) = 0;
  // A left mouse button went down or up with SDL's stamp (ms): the benchmark's.
  virtual void pointerStamp(std::uint32_t sdlStampMs) { (void)sdlStampMs; }
};

class SdlPump {
 public:
  // freePoint: the stage point the Space key presses, where no button lies.
  SdlPump(Window& window, const SdlDisplay& display, const Clock& gameClock, Point freePoint)
      : window_(window), display_(display), clock_(gameClock), freePoint_(freePoint) {}

  // Game time 0 is now.
  void start();
  // Game time now, from SDL's ticks.
  Micros gameNow() const;
  // Waits up to timeout for an event, then passes on it and every other
  // event already queued.
  void waitFor(Micros timeout, PumpSink& sink);
  // Passes on every queued event without waiting.
  void poll(PumpSink& sink);
  // Passes on the arrow keys' steady tilt readings due by t.
  void repeatsUpTo(Micros t, PumpSink& sink);
  // How the stage sits in the window now (it may have been resized).
  StageFit fit() const;
  bool quitAsked() const { return quit_; }

 private:
  void handle(const SDL_Event& e, PumpSink& sink);
  Micros eventTime(std::uint32_t stamp) const;
  void press(Micros at, Point drawable, Finger::Source source, std::int64_t touch, PumpSink& sink);
  void release(Micros at, Point drawable, Finger::Source source, std::int64_t touch, PumpSink& sink);
  void setActive(Micros at, bool active, PumpSink& sink);
  void tilt(Micros at, const AccelerometerReading& r, PumpSink& sink);

  Window& window_;
  const SdlDisplay& display_;
  const Clock& clock_;
  Point freePoint_;
  SdlAccelerometer accelerometer_;
  Finger finger_;
  std::uint64_t startTicks_ = 0;
  bool active_ = true;
  bool quit_ = false;
};

}  // namespace qwel::sdl
