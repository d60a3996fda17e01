// Work on a worker thread that the caller waits for only until a deadline.
// The calls it wraps (a name lookup, a WinHTTP request) have no time limit
// of their own that covers the whole of them, so the caller stops waiting at
// the deadline and leaves; the worker finishes alone, owns everything it
// still touches, and its late result is dropped on its own thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "sys/detached_thread.h"

namespace tovira {

using Deadline = std::chrono::steady_clock::time_point;

// The meeting point of one caller and one worker; shared by both.
template <class T>
class Handoff {
 public:
  // Worker side: hands the result over, or drops it when the caller has left.
  void finish(T result) {
    std::lock_guard<std::mutex> hold(lock_);
    if (!abandoned_) result_ = std::move(result);
    finished_ = true;
    changed_.notify_all();
  }

  // Worker side: the work failed and has no result; the caller gets nothing.
  void fail() {
    std::lock_guard<std::mutex> hold(lock_);
    finished_ = true;
    changed_.notify_all();
  }

  // Caller side: the worker's result, or nothing once the deadline has
  // passed. giveUp runs under the lock at the moment the caller leaves, so
  // it can cancel what the worker is blocked in without racing it.
  template <class GiveUp>
  std::optional<T> wait(Deadline deadline, GiveUp giveUp) {
    std::unique_lock<std::mutex> hold(lock_);
    if (changed_.wait_until(hold, deadline, [&] { return finished_; })) return std::move(result_);
    abandoned_ = true;
    giveUp();
    return std::nullopt;
  }
  std::optional<T> wait(Deadline deadline) {
    return wait(deadline, [] {});
  }

  // For a worker that must check, step by step, whether anyone still waits
  // (and keep the caller from leaving meanwhile): hold lock() while asking.
  std::mutex& lock() { return lock_; }
  bool abandonedWhileLocked() const { return abandoned_; }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  bool finished_ = false;
  bool abandoned_ = false;
  std::optional<T> result_;
};

// Runs work() on a thread of its own and waits for what it returns until the
// deadline. Nothing when the deadline came first, no thread could be had or
// the work threw (which on its own thread would end the program).
template <class T, class Work>
std::optional<T> runUntil(Deadline deadline, Work work) {
  std::shared_ptr<Handoff<T>> handoff;
  try {
    handoff = std::make_shared<Handoff<T>>();
    startDetached([handoff, work = std::move(work)]() mutable {
      try {
        handoff->finish(work());
      } catch (...) {
        handoff->fail();
      }
    });
  } catch (const std::exception&) {
    return std::nullopt;
  }
  return handoff->wait(deadline);
}

}  // namespace tovira
