#include "bridge/remote_worker.h"

#include <chrono>
#include <utility>

namespace tovira {

void RemoteWorker::setSource(const RemoteConfig& config) {
  std::lock_guard<std::mutex> hold(lock_);
  newSource_ = config;
  wake_.notify_one();
}

void RemoteWorker::confirm(int64_t serial) {
  std::lock_guard<std::mutex> hold(lock_);
  if (serial > newFloor_) newFloor_ = serial;
  wake_.notify_one();
}

void RemoteWorker::networkChanged() {
  std::lock_guard<std::mutex> hold(lock_);
  networkChanged_ = true;
  wake_.notify_one();
}

void RemoteWorker::stop() {
  std::lock_guard<std::mutex> hold(lock_);
  stopped_ = true;
  wake_.notify_one();
}

void RemoteWorker::run() {
  using Clock = std::chrono::steady_clock;
  session_.load();
  const auto pingOf = [this] { return session_.source() ? session_.source()->ping : std::string(); };
  RemoteState published = session_.state();
  std::string publishedPing = pingOf();
  publish_(published, publishedPing);
  // A kept source is checked at once: the network may have brought news while the screen was off.
  Clock::time_point next = Clock::now();
  for (;;) {
    std::optional<RemoteConfig> source;
    int64_t floor = 0;
    bool network = false;
    {
      std::unique_lock<std::mutex> hold(lock_);
      const auto due = [&] { return newSource_ || newFloor_ > 0 || networkChanged_ || stopped_; };
      if (session_.active()) wake_.wait_until(hold, next, due);
      else wake_.wait(hold, due);
      if (stopped_) return;
      source = std::exchange(newSource_, std::nullopt);
      floor = std::exchange(newFloor_, 0);
      network = std::exchange(networkChanged_, false);
    }
    if (source && session_.setSource(*source)) next = Clock::now();
    if (floor > 0) session_.confirm(floor);
    if (network && session_.checkOnNetworkChange()) next = Clock::now();
    if (session_.active() && Clock::now() >= next)
      next = Clock::now() + std::chrono::milliseconds(session_.poll());
    if (!(session_.state() == published) || pingOf() != publishedPing) {
      published = session_.state();
      publishedPing = pingOf();
      publish_(published, publishedPing);
    }
  }
}

}  // namespace tovira
