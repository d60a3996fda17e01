#include "sys/deadline.h"

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <thread>

namespace tovira {
namespace {

using std::chrono::seconds;
using std::chrono::steady_clock;

TEST(Handoff, TheCallerGetsAResultThatArrivesBeforeTheDeadline) {
  const std::optional<int> got = runUntil<int>(steady_clock::now() + seconds(30), [] { return 42; });
  EXPECT_EQ(got, 42);
}

// A caller past its deadline leaves at once; the worker's late result is
// dropped on the worker's own thread, and what the caller asked to cancel
// ran exactly once, while the worker was still busy.
TEST(Handoff, PastTheDeadlineTheCallerLeavesAndTheLateResultIsDropped) {
  auto handoff = std::make_shared<Handoff<std::shared_ptr<int>>>();
  std::promise<void> release;
  std::weak_ptr<int> late;
  std::thread worker([handoff, gate = release.get_future(), &late]() mutable {
    gate.wait();
    auto result = std::make_shared<int>(7);
    late = result;
    handoff->finish(std::move(result));
  });

  int cancelled = 0;
  const auto got = handoff->wait(steady_clock::now(), [&] { ++cancelled; });
  EXPECT_FALSE(got.has_value());
  EXPECT_EQ(cancelled, 1);
  {
    std::lock_guard<std::mutex> hold(handoff->lock());
    EXPECT_TRUE(handoff->abandonedWhileLocked()) << "the worker must see that nobody waits any more";
  }
  release.set_value();
  worker.join();
  EXPECT_TRUE(late.expired()) << "the result nobody waited for is kept alive";
}

TEST(Handoff, AWorkerThatFinishedFirstIsNotCancelled) {
  Handoff<int> handoff;
  handoff.finish(5);
  int cancelled = 0;
  EXPECT_EQ(handoff.wait(steady_clock::now() - seconds(1), [&] { ++cancelled; }), 5);
  EXPECT_EQ(cancelled, 0);
}

}  // namespace
}  // namespace tovira
