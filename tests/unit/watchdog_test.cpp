#include "window/watchdog.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace tovira {
namespace {

using std::chrono::nanoseconds;
using std::chrono::seconds;

const MonoClock::time_point t0{seconds(1000)};
// The product's values: 120 s of silence, looked at every 30 s.
constexpr auto kLimit = seconds(120);
constexpr auto kPeriod = seconds(30);

TEST(Watchdog, ExactlyTheLimitIsNotLostOneNanosecondMoreIs) {
  struct Case {
    nanoseconds silence;
    bool reload;
  } cases[] = {
      {seconds(0), false},
      {seconds(119), false},
      {seconds(120), false},
      {seconds(120) + nanoseconds(1), true},
      {seconds(150), true},
  };
  for (const auto& c : cases) {
    auto last = t0;
    EXPECT_EQ(watchdogTick(true, t0 + c.silence, last, kLimit), c.reload) << c.silence.count();
    EXPECT_EQ(last, c.reload ? t0 + c.silence : t0);
  }
}

TEST(Watchdog, NothingHappensWithoutAWebView) {
  auto last = t0;
  EXPECT_FALSE(watchdogTick(false, t0 + seconds(10000), last, kLimit));
  EXPECT_EQ(last, t0);
}

TEST(Watchdog, SilentPageIsReloadedEvery120To150Seconds) {
  // The timer fires every 30 s; the page never sends a heartbeat.
  auto last = t0;
  std::vector<int> reloadsAt;
  for (int tick = 1; tick <= 20; ++tick) {
    const auto now = t0 + tick * kPeriod;
    if (watchdogTick(true, now, last, kLimit)) reloadsAt.push_back(tick * 30);
  }
  EXPECT_EQ(reloadsAt, (std::vector<int>{150, 300, 450, 600}));
}

TEST(Watchdog, HeartbeatsKeepAPageAlive) {
  auto last = t0;
  for (int s = 30; s <= 600; s += 30) {
    if (s % 60 == 0) last = t0 + seconds(s - 5);  // the page's own beats
    EXPECT_FALSE(watchdogTick(true, t0 + seconds(s), last, kLimit)) << s;
  }
}

// A page that never beats again: reload at the first limit, a new web view
// at the second, a fresh program at the third and at every later one; a
// heartbeat in between puts the ladder back at the bottom.
TEST(WatchdogLadder, ClimbsOneRungPerLimitOfSilenceAndABeatStartsItOver) {
  WatchdogLadder ladder;
  auto last = t0;
  std::vector<std::pair<int, WatchdogRemedy>> remedies;
  const auto run = [&](int from, int to) {
    for (int s = from; s <= to; s += 30) {
      const WatchdogRemedy r = ladder.tick(true, t0 + seconds(s), last, kLimit);
      if (r != WatchdogRemedy::None) remedies.emplace_back(s, r);
    }
  };
  run(30, 600);
  EXPECT_EQ(remedies, (std::vector<std::pair<int, WatchdogRemedy>>{{150, WatchdogRemedy::Reload},
                                                                    {300, WatchdogRemedy::Recreate},
                                                                    {450, WatchdogRemedy::Restart},
                                                                    {600, WatchdogRemedy::Restart}}));
  remedies.clear();
  last = t0 + seconds(610);  // the page beats again
  ladder.heartbeat();
  run(630, 800);
  EXPECT_EQ(remedies, (std::vector<std::pair<int, WatchdogRemedy>>{{750, WatchdogRemedy::Reload}}));
}

TEST(WatchdogLadder, StaysQuietWithoutAWebView) {
  WatchdogLadder ladder;
  auto last = t0;
  EXPECT_EQ(ladder.tick(false, t0 + seconds(10000), last, kLimit), WatchdogRemedy::None);
  EXPECT_EQ(ladder.rung, 0);
}

}  // namespace
}  // namespace tovira
