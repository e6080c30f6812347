// When to swap a frame that was drawn and flushed. Swapping at once would
// hold the main thread (and so the stamping of input) until the GPU is done;
// the pacer gives the GPU the time the last frames needed, and learns it from
// how long each swap held the thread. Times are monotonic microseconds.
#pragma once

#include <algorithm>
#include <optional>

namespace qwel::sdl {

class SwapPacer {
 public:
  void drawn(double atUs) { drawnAt_ = atUs; }
  bool pending() const { return drawnAt_.has_value(); }
  // When the pending frame is due to be swapped.
  double dueAt() const { return drawnAt_.value_or(0) + leadUs_; }
  // The swap held the thread for blockedUs. Its own cost (the copy to the
  // window) is the least a swap has taken of late; what it took beyond that
  // was waiting for the GPU, which was given too little time. A swap that did
  // not wait lets the lead shrink again.
  void swapped(double blockedUs) {
    drawnAt_.reset();
    costUs_ = std::min(costUs_ + 2, blockedUs);
    const double waited = blockedUs - costUs_;
    leadUs_ = waited > 300 ? std::min(leadUs_ + waited, kMaxLeadUs) : std::max(kMinLeadUs, leadUs_ * 0.97);
  }
  double leadUs() const { return leadUs_; }

  static constexpr double kMinLeadUs = 500;
  static constexpr double kMaxLeadUs = 12000;

 private:
  std::optional<double> drawnAt_;
  double leadUs_ = 1000;
  double costUs_ = 1e9;
};

}  // namespace qwel::sdl
