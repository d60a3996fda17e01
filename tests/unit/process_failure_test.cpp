#include "webview/process_failure.h"

#include <gtest/gtest.h>

#include <vector>

namespace tovira {
namespace {

using std::chrono::seconds;
const FailureClock::time_point t0{seconds(5000)};
constexpr int32_t kGpuProcessExited = 6;

TEST(ProcessFailed, EachKindHasItsRemedyAndName) {
  const struct {
    int32_t kind;
    FailureRemedy remedy;
    const char* name;
  } cases[] = {
      {0, FailureRemedy::Recreate, "browser process exited"},
      {1, FailureRemedy::Reload, "render process exited"},
      {2, FailureRemedy::Watch, "render process unresponsive"},
      {3, FailureRemedy::LogOnly, "frame render process exited"},
      {4, FailureRemedy::LogOnly, "utility process exited"},
      {5, FailureRemedy::LogOnly, "sandbox helper process exited"},
      {6, FailureRemedy::LogOnly, "gpu process exited"},
      {7, FailureRemedy::LogOnly, "ppapi plugin process exited"},
      {8, FailureRemedy::LogOnly, "ppapi broker process exited"},
      {9, FailureRemedy::LogOnly, "unknown process exited"},
      {10, FailureRemedy::LogOnly, "process failure 10"},  // a kind a later runtime may add
      {-1, FailureRemedy::LogOnly, "process failure -1"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(remedyFor(c.kind), c.remedy) << c.kind;
    EXPECT_EQ(processFailedName(c.kind), c.name);
  }
}

// A GPU process that dies every second for two minutes writes three lines,
// not 120; another kind in the middle of the storm is not held back by it.
TEST(FailureLog, AStormWritesALineAMinutePerKindWithTheCount) {
  FailureLog log;
  std::vector<std::string> lines;
  for (int s = 0; s < 120; ++s) {
    if (auto line = log.note(kGpuProcessExited, t0 + seconds(s))) lines.push_back(*line);
    if (s == 30)
      if (auto line = log.note(kRenderProcessExited, t0 + seconds(s))) lines.push_back(*line);
  }
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "web view: gpu process exited",
                       "web view: render process exited",
                       "web view: gpu process exited (60 times since the last line)",
                   }));
  // Quiet for over a minute: the next event is written at once, with its count.
  EXPECT_EQ(log.note(kGpuProcessExited, t0 + seconds(200)),
            "web view: gpu process exited (60 times since the last line)");
}

TEST(HangWatch, ReloadsOnceAHangOutlastsTheLimitAndAgainOnlyAfterTheNextHang) {
  constexpr auto kLimit = seconds(30);
  HangWatch hang;
  std::vector<int> reloadsAt;
  // The runtime repeats the event every 5 s while the page hangs.
  for (int s = 0; s <= 90; s += 5)
    if (hang.unresponsive(t0 + seconds(s), kLimit)) reloadsAt.push_back(s);
  EXPECT_EQ(reloadsAt, std::vector<int>{35}) << "exactly 30 s is not over the limit; one reload per hang";

  hang.responsive();
  reloadsAt.clear();
  for (int s = 100; s <= 140; s += 5)
    if (hang.unresponsive(t0 + seconds(s), kLimit)) reloadsAt.push_back(s);
  EXPECT_EQ(reloadsAt, std::vector<int>{135}) << "a new hang counts from its own first event";
}

}  // namespace
}  // namespace tovira
