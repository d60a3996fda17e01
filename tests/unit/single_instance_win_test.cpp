#include "sys/single_instance_win.h"

#include <gtest/gtest.h>

#include <windows.h>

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
}

}  // namespace
}  // namespace tovira
