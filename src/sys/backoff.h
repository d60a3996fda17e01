// A pause that grows after each failed attempt: the first attempt is made at
// once, then the pauses double from first up to most, and a success puts it
// back at the start. For what must be retried for as long as it takes
// (a web view that will not be created) without hammering the system.
#pragma once

#include <algorithm>
#include <chrono>

namespace tovira {

class Backoff {
 public:
  using Duration = std::chrono::milliseconds;
  Backoff(Duration first, Duration most) : first_(first), most_(most) {}

  // The pause before the next attempt after one more failure.
  Duration nextPause() {
    const Duration pause = next_ == Duration::zero() ? first_ : next_;
    next_ = std::min(pause * 2, most_);
    return std::min(pause, most_);
  }
  void succeeded() { next_ = Duration::zero(); }

 private:
  Duration first_, most_;
  Duration next_{0};
};

}  // namespace tovira
