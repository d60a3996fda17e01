#include "sys/detached_thread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace tovira {
namespace {

using std::chrono::seconds;

// Threads that start and end close together, each starting the next as it
// ends: the pattern of the UI queue's delayed work and of back-to-back HTTP
// requests, under which the pthreads library's detached threads now and then
// started with a null argument and crashed the program.
struct Chain {
  std::mutex lock;
  std::condition_variable done;
  int ran = 0;
  int onCaller = 0;
  std::thread::id caller = std::this_thread::get_id();
  int want = 0;

  void step(const std::shared_ptr<Chain>& self) {
    bool last = false;
    {
      std::lock_guard<std::mutex> hold(lock);
      ++ran;
      if (std::this_thread::get_id() == caller) ++onCaller;
      last = ran == want;
    }
    if (last) {
      done.notify_all();
      return;
    }
    startDetached([self] { self->step(self); });
  }
};

TEST(DetachedThread, ThousandsStartedAsTheirPredecessorsEndAllRunOnceOffTheCallersThread) {
  auto chain = std::make_shared<Chain>();
  chain->want = 2000;
  startDetached([chain] { chain->step(chain); });
  std::unique_lock<std::mutex> hold(chain->lock);
  ASSERT_TRUE(chain->done.wait_for(hold, seconds(120), [&] { return chain->ran == chain->want; }))
      << "ran " << chain->ran << " of " << chain->want;
  EXPECT_EQ(chain->onCaller, 0);
}

TEST(DetachedThread, TheWorkAndWhatItHoldsAreGoneOnceItHasRun) {
  auto held = std::make_shared<int>(1);
  std::weak_ptr<int> watch = held;
  std::mutex lock;
  std::condition_variable ran;
  bool done = false;
  startDetached([held = std::move(held), &lock, &ran, &done] {
    std::lock_guard<std::mutex> hold(lock);
    done = true;
    ran.notify_all();
  });
  {
    std::unique_lock<std::mutex> hold(lock);
    ASSERT_TRUE(ran.wait_for(hold, seconds(60), [&] { return done; }));
  }
  // Released by the thread after the work returns: a little later still.
  const auto until = std::chrono::steady_clock::now() + seconds(60);
  while (!watch.expired() && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_TRUE(watch.expired()) << "the thread kept its work after running it";
}

}  // namespace
}  // namespace tovira
