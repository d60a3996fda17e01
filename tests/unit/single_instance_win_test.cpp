#include "sys/single_instance_win.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <thread>

namespace tovira {
namespace {

// Whether a copy starting now would find the guard taken, asked the way a
// starting copy asks.
bool guardTaken() {
  HANDLE h = CreateMutexW(nullptr, FALSE, L"Local\\ToviraSingleInstance");
  const bool taken = h && GetLastError() == ERROR_ALREADY_EXISTS;
  if (h) CloseHandle(h);
  return taken;
}

// One test: the guard's name is shared by the whole test process.
TEST(SingleInstanceWin, ReleasingTheGuardLetsTheNextCopyRun) {
  ASSERT_FALSE(guardTaken()) << "another copy holds the guard in this prefix";
  EXPECT_FALSE(anotherCopyRuns());  // the first copy takes the guard
  EXPECT_TRUE(guardTaken());        // and a copy started now would be turned away
  releaseSingleInstanceGuard();
  EXPECT_FALSE(guardTaken());    // a copy started after the release is the only one
  releaseSingleInstanceGuard();  // a second release does nothing
  EXPECT_FALSE(guardTaken());

  // A copy handing over waits for the new copy to take the guard: no more
  // than its limit when none does, and until it does when one comes.
  EXPECT_FALSE(waitForNewCopy(200));
  HANDLE newCopy = nullptr;
  std::thread starting([&newCopy] {
    Sleep(300);  // the new copy is still starting
    newCopy = CreateMutexW(nullptr, FALSE, L"Local\\ToviraSingleInstance");
  });
  EXPECT_TRUE(waitForNewCopy(60000));
  starting.join();
  ASSERT_NE(newCopy, nullptr);
  CloseHandle(newCopy);
  EXPECT_FALSE(guardTaken());
}

}  // namespace
}  // namespace tovira
