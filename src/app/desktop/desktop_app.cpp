#include "app/desktop/desktop_app.hpp"

#include <algorithm>
#include <utility>

#include "app/desktop/app.hpp"

namespace qwel::desktop {

void App::command(Micros at, sdl::AppCommand c) {
  switch (c) {
    case sdl::AppCommand::Quit: quit_ = true; break;
    case sdl::AppCommand::CloseScreen:
      // Escape closes the local service's screen on top; the game never sees it.
      if (!session_->local().screens) break;
      advance(at);
      session_->local().screens->closeTop();
      break;
    case sdl::AppCommand::ToggleSound: session_->toggleSound(); break;  // as the top bar's toggle
  }
}

void App::loop() {
  const Micros period = kMicrosPerSecond / std::max(1, window_->refreshRateHz());
  Micros nextFrame = 0;
  while (!quit_) {
    // A drawn frame is shown once the GPU has had the time it needs.
    if (pacer_.pending() && clockMicros(CLOCK_MONOTONIC) >= pacer_.dueAt()) present();
    const Micros now = pump_->gameNow();
    if (now < nextFrame || pacer_.pending()) {
      // Wait for input until the swap, the frame or a scripted input is due.
      Micros wait = std::max<Micros>(0, nextFrame - now);
      if (session_->scriptRunning()) wait = std::min(wait, std::max<Micros>(0, session_->nextScriptedAt() - now));
      if (pacer_.pending())
        wait = std::min(wait, static_cast<Micros>(std::max(0.0, pacer_.dueAt() - clockMicros(CLOCK_MONOTONIC))));
      pump_->waitFor(wait, *this);
      session_->feedScript(pump_->gameNow());
      continue;
    }
    pump_->poll(*this);
    if (quit_) break;
    frame(now);
    nextFrame += window_->hidden() ? kHiddenPeriod : period;
    if (nextFrame <= pump_->gameNow()) nextFrame = pump_->gameNow() + period;  // fell behind: skip, do not burst
  }
  present();
}

void App::writeReplay() {
  if (!session_ || !session_->replay() || !options_.saveReplay) return;
  if (auto why = session_->replay()->save(*options_.saveReplay, rt_.now()))
    err_ << "qwel: cannot write the replay " << escapeControl(*options_.saveReplay) << ": " << *why << '\n';
}

int App::run() {
  try {
    setUp();
    pump_->start();
    session_->start();
    loop();
    // The session so far, ended here: sent now if the board answers soon, else queued for the next start.
    session_->postReplay();
    if (board_) board_->drain(1500);
  } catch (const Failure& f) {
    out_.flush();
    err_ << "qwel: " << escapeControl(f.what()) << '\n';
    return f.status;
  } catch (const std::exception& e) {
    out_.flush();
    err_ << "qwel: " << escapeControl(e.what()) << '\n';
    return 1;
  }
  writeReplay();
  return 0;
}

int runDesktop(const Options& options, std::ostream& out, std::ostream& err, Observer* observer) {
  App app(options, out, err, observer);
  return app.run();
}

}  // namespace qwel::desktop
