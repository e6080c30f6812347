// The frames: each advances the game to its instant and is drawn and
// flushed, then swapped once the GPU has had its time; a screenshot is the
// frame of exactly its own instant.
#include <algorithm>

#include "app/desktop/app.hpp"
#include "platform/png/png_file.hpp"

namespace qwel::desktop {

double clockMicros(clockid_t clock) {
  timespec ts{};
  clock_gettime(clock, &ts);
  return static_cast<double>(ts.tv_sec) * 1e6 + static_cast<double>(ts.tv_nsec) / 1e3;
}

void App::frame(Micros t) {
  t = std::max(t, rt_.now());
  bool shot = false;
  if (nextShot_ < shots_.size() && millisToMicros(shots_[nextShot_].ms) <= t) {
    t = std::max(rt_.now(), millisToMicros(shots_[nextShot_].ms));
    shot = true;
  }
  if (options_.quitAfterMs && millisToMicros(*options_.quitAfterMs) <= t) {
    t = std::max(rt_.now(), millisToMicros(*options_.quitAfterMs));
    quit_ = true;
  }

  if (observer_ != nullptr) observer_->gameCode(true);
  const double updateStart = clockMicros(CLOCK_THREAD_CPUTIME_ID);
  session_->feedScript(t);
  pump_->repeatsUpTo(t, *this);
  advance(t);
  // A picture asked for is decoded once the first frame is up, not before.
  if (framesShown_ > 0) pictures_->poll();
  // The board's answers reach the game at this frame's instant, as the host's events.
  if (board_) board_->poll();
  if (alSound_ != nullptr) alSound_->update();

  // A minimised window shows nothing: the game goes on, the drawing waits.
  if (window_->hidden() && !shot) return;
  const double renderStart = clockMicros(CLOCK_THREAD_CPUTIME_ID);
  const double processStart = clockMicros(CLOCK_PROCESS_CPUTIME_ID);
  const ScreenSize size = window_->drawableSize();
  renderer_->layout(*scene_.root, pump_->fit(), session_->feedback());
  if (observer_ != nullptr) observer_->gameCode(false);
  const gl::FrameStats stats = renderer_->submit(size.width, size.height);
  gl::Renderer::flush();  // the GPU starts now; the swap comes once it is likely done
  const double renderEnd = clockMicros(CLOCK_THREAD_CPUTIME_ID);
  if (shot) takeScreenshots(t, size.width, size.height);
  pacer_.drawn(clockMicros(CLOCK_MONOTONIC));
  processCpuAtDraw_ = processStart;
  pendingReport_ = FrameReport{t, renderStart - updateStart, renderEnd - renderStart, 0, 0, stats.drawCalls, stats.quads};
}

void App::present() {
  if (!pacer_.pending()) return;
  const double start = clockMicros(CLOCK_MONOTONIC);
  window_->swap();
  const double blocked = clockMicros(CLOCK_MONOTONIC) - start;
  pacer_.swapped(blocked);
  FrameReport report = pendingReport_;
  report.renderProcessCpuUs = clockMicros(CLOCK_PROCESS_CPUTIME_ID) - processCpuAtDraw_;
  report.swapBlockedUs = blocked;
  if (observer_ != nullptr) observer_->frame(report);
  // Once the first frame is up: the saves held till now are written; the
  // assets nothing has read yet are checked, before anything reads them;
  // then the audio device opens.
  if (++framesShown_ == 1) {
    if (auto* folderStores = dynamic_cast<sdl::FolderStoreOpener*>(stores_.get())) folderStores->releaseFlushes();
    checkAssets([this](std::string_view path) { return !readBeforeFirstFrame(path) && path != atlasFile_; });
    openDevice();
  }
  // Between frames: the sounds not needed yet are decoded a little at a time.
  if (alSound_ != nullptr && alSound_->decodingAhead()) alSound_->decodeAhead(kDecodeAheadBudget);
}

void App::shootBefore(Micros t) {
  while (nextShot_ < shots_.size() && millisToMicros(shots_[nextShot_].ms) < t) {
    present();  // the frame waiting for its swap keeps its buffer
    const Micros at = std::max(rt_.now(), millisToMicros(shots_[nextShot_].ms));
    session_->host().frame(at);
    const ScreenSize size = window_->drawableSize();
    // Drawn as every frame is, the feedback layer's effects included.
    renderer_->layout(*scene_.root, pump_->fit(), session_->feedback());
    renderer_->submit(size.width, size.height);
    takeScreenshots(at, size.width, size.height);
  }
}

void App::takeScreenshots(Micros t, int w, int h) {
  const png::Image image = renderer_->readPixels(w, h);
  for (; nextShot_ < shots_.size() && millisToMicros(shots_[nextShot_].ms) <= t; ++nextShot_)
    if (!png::writePng(shots_[nextShot_].file, image))
      err_ << "qwel: cannot write the screenshot " << escapeControl(shots_[nextShot_].file) << '\n';
}

}  // namespace qwel::desktop
