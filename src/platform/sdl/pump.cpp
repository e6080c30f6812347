/*
 * Reads SDL's event queue and passes it to a PumpSink as input events and commands in game time.
 * Call start first, since event stamps and gameNow are measured from the tick it records. waitFor
 * and poll both feed handle, which works out time and position and then goes through press,
 * release, setActive or tilt, where live input can be refused. Key tilt repeats are not SDL
 * events, so the loop has to ask for them through repeatsUpTo.
 */
#include "platform/sdl/pump.hpp"

#include <SDL.h>

#include <algorithm>

#include "platform/sdl/window.hpp"

namespace qwel::sdl {

void SdlPump::start() { startTicks_ = SDL_GetTicks64(); }

Micros SdlPump::gameNow() const { return static_cast<Micros>(SDL_GetTicks64() - startTicks_) * kMicrosPerMilli; }

Micros SdlPump::eventTime(std::uint32_t stamp) const {
  // SDL's 32-bit stamps wrap; the difference from the start does not.
  const auto sinceStart = static_cast<Sint32>(stamp - static_cast<Uint32>(startTicks_));
  // With a start at tick 5000, a stamp of 5250 gives 250 ms. If the game clock already stands at
  // 260 ms the event gets 260, so it never lands in the game's past; a stamp from before the start
  // is negative and is raised the same way.
  return std::max<Micros>(clock_.now(), static_cast<Micros>(sinceStart) * kMicrosPerMilli);
}

StageFit SdlPump::fit() const {
  const ScreenSize s = window_.drawableSize();
  return StageFit::forScreen(s.width, s.height, display_.alignment());
}

void SdlPump::waitFor(Micros timeout, PumpSink& sink) {
  // Rounds up, so 1 µs left waits 1 ms instead of spinning on zero waits. A negative timeout
  // becomes 0, as SDL takes -1 to mean waiting forever.
  const auto ms = static_cast<int>((std::max<Micros>(0, timeout) + kMicrosPerMilli - 1) / kMicrosPerMilli);
  SDL_Event e;
  if (SDL_WaitEventTimeout(&e, ms) == 0) return;
  handle(e, sink);
  poll(sink);
}

void SdlPump::poll(PumpSink& sink) {
  SDL_Event e;
  while (!quit_ && SDL_PollEvent(&e)) handle(e, sink);
}

// Each reading keeps the time it was due, not t: called 250 ms after a key change, this sends the
// ones for 100 and 200 ms.
void SdlPump::repeatsUpTo(Micros t, PumpSink& sink) {
  while (auto reading = accelerometer_.dueBy(t)) tilt(reading->first, reading->second, sink);
}

void SdlPump::press(Micros at, Point drawable, Finger::Source source, std::int64_t touch, PumpSink& sink) {
  // The sink is asked first so that a refused press does not take the finger; its later release
  // then finds nothing to lift and sends nothing.
  if (!sink.takesLiveInput() || !finger_.down(source, touch)) return;
  InputEvent e{at, InputEvent::Kind::Press};
  e.point = fit().toStage(drawable);
  sink.input(e);
}

void SdlPump::release(Micros at, Point drawable, Finger::Source source, std::int64_t touch, PumpSink& sink) {
  if (!finger_.up(source, touch)) return;
  InputEvent e{at, InputEvent::Kind::Release};
  e.point = fit().toStage(drawable);
  sink.input(e);
}

void SdlPump::setActive(Micros at, bool active, PumpSink& sink) {
  // Minimising can bring both a minimised and a focus-lost event; comparing with active_ passes on
  // only the first.
  if (!sink.takesLiveInput() || active == active_) return;
  active_ = active;
  // The window loses the finger with the focus: lift it where no button lies.
  if (!active && finger_.cancel()) sink.input({at, InputEvent::Kind::Release});
  // Sent after the release above, so the game sees the finger come up before it is deactivated.
  sink.input({at, active ? InputEvent::Kind::Activate : InputEvent::Kind::Deactivate});
}

void SdlPump::tilt(Micros at, const AccelerometerReading& r, PumpSink& sink) {
  if (!sink.takesLiveInput()) return;
  InputEvent e{at, InputEvent::Kind::Tilt};
  e.number = r.x;
  sink.input(e);
}

void SdlPump::handle(const SDL_Event& e, PumpSink& sink) {
  switch (e.type) {
    case SDL_QUIT:
      quit_ = true;
      sink.command(clock_.now(), AppCommand::Quit);
      break;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_FOCUS_LOST:
        case SDL_WINDOWEVENT_MINIMIZED: setActive(eventTime(e.window.timestamp), false, sink); break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
        case SDL_WINDOWEVENT_RESTORED: setActive(eventTime(e.window.timestamp), true, sink); break;
        default: break;
      }
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
      // Reported before press or release decides, so the sink gets the stamp even when the click
      // is then ignored.
      sink.pointerStamp(e.button.timestamp);
      const Micros at = eventTime(e.button.timestamp);
      // Mouse positions are in window units, which differ from drawable pixels on a high-DPI
      // display.
      const Point p = window_.toDrawable(e.button.x, e.button.y);
      if (e.type == SDL_MOUSEBUTTONDOWN)
        press(at, p, Finger::Source::Mouse, 0, sink);
      else
        release(at, p, Finger::Source::Mouse, 0, sink);
      break;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERUP: {
      const Micros at = eventTime(e.tfinger.timestamp);
      const Point p = window_.touchToDrawable(e.tfinger.x, e.tfinger.y);
      if (e.type == SDL_FINGERDOWN)
        press(at, p, Finger::Source::Touch, e.tfinger.fingerId, sink);
      else
        release(at, p, Finger::Source::Touch, e.tfinger.fingerId, sink);
      break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      const SDL_Keycode key = e.key.keysym.sym;
      const bool down = e.type == SDL_KEYDOWN;
      const bool first = e.key.repeat == 0;
      if (down && key == SDLK_ESCAPE && first) {
        sink.command(eventTime(e.key.timestamp), AppCommand::CloseScreen);
        break;
      }
      if (down && key == SDLK_m && first) {
        sink.command(eventTime(e.key.timestamp), AppCommand::ToggleSound);
        break;
      }
      // The break lies outside the check for first, so repeats of a held key are swallowed here
      // without toggling again.
      if (down && (key == SDLK_F11 || (key == SDLK_RETURN && (e.key.keysym.mod & KMOD_ALT) != 0))) {
        if (first) window_.toggleFullscreen();
        break;
      }
      const Micros at = eventTime(e.key.timestamp);
      // The stage point is turned into drawable pixels only because press and release turn it
      // back, which lets Space share their path with mouse and touch.
      if (key == SDLK_SPACE && first) {
        // Space is a finger on the free point, where no button lies.
        const Point p = fit().toScreen(freePoint_);
        if (down)
          press(at, p, Finger::Source::Space, 0, sink);
        else
          release(at, p, Finger::Source::Space, 0, sink);
        break;
      }
      if (auto r = accelerometer_.readingFor(e, at)) tilt(at, *r, sink);
      break;
    }
    case SDL_SENSORUPDATE: {
      const Micros at = eventTime(e.sensor.timestamp);
      if (auto r = accelerometer_.readingFor(e, at)) tilt(at, *r, sink);
      break;
    }
    default: break;
  }
}

}  // namespace qwel::sdl
