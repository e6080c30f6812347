#include "app/desktop/desktop_app.hpp"

#include <algorithm>
#include <utility>

#include "app/desktop/app.hpp"
#include "runtime/messages.hpp"
#include "session/state_dump.hpp"

namespace qwel::desktop {

void App::feedScript(Micros upTo) {
  while (next_ < timeline_.size() && timeline_[next_].at <= upTo) dispatchScripted(timeline_[next_++]);
}

void App::dispatchScripted(const TimedStep& step) {
  advance(step.at);
  if (step.input)
    host_->dispatch(*step.input);
  else
    log_->state(stateJson(host_->game(), rt_));
}

void App::input(const InputEvent& e) {
  advance(e.at);
  // The sound toggle's press (and its release) is the feedback layer's: the
  // game never hears it and the replay never holds it.
  if (e.kind == InputEvent::Kind::Press && e.point) {
    feedbackFinger_ = feedback_->takesPress(*e.point);
    if (feedbackFinger_) return;
  } else if (e.kind == InputEvent::Kind::Release && std::exchange(feedbackFinger_, false)) {
    feedback_->released();
    return;
  }
  host_->dispatch(e);
}

void App::command(Micros at, sdl::AppCommand c) {
  switch (c) {
    case sdl::AppCommand::Quit: quit_ = true; break;
    case sdl::AppCommand::CloseScreen:
      // Escape closes the local service's screen on top; the game never sees it.
      if (!local_.screens) break;
      advance(at);
      local_.screens->closeTop();
      break;
    case sdl::AppCommand::ToggleSound: feedback_->toggleSound(); break;  // as the top bar's toggle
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
      if (scriptRunning()) wait = std::min(wait, std::max<Micros>(0, timeline_[next_].at - now));
      if (pacer_.pending())
        wait = std::min(wait, static_cast<Micros>(std::max(0.0, pacer_.dueAt() - clockMicros(CLOCK_MONOTONIC))));
      pump_->waitFor(wait, *this);
      feedScript(pump_->gameNow());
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

void App::postToBoard() {
  if (board_ && board_->ranked() && replay_) board_->submit(replay_->text(rt_.now()));
}

void App::writeReplay() {
  if (!replay_ || !options_.saveReplay) return;
  if (auto why = replay_->save(*options_.saveReplay, rt_.now()))
    err_ << "qwel: cannot write the replay " << escapeControl(*options_.saveReplay) << ": " << *why << '\n';
}

int App::run() {
  try {
    setUp();
    pump_->start();
    host_->start();
    loop();
    // The session so far, ended here: sent now if the board answers soon, else queued for the next start.
    postToBoard();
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
