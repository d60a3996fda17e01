#include "sys/single_instance_win.h"

#include <atomic>

#include "sys/handle_win.h"

namespace tovira {
namespace {
// Kept so that the runtime installer can close it before it relaunches.
std::atomic<HANDLE> heldGuard{nullptr};
}  // namespace

void releaseSingleInstanceGuard() {
  // This process holds the only handle, so closing it removes the name.
  UniqueHandle(heldGuard.exchange(nullptr)).reset();
}

bool holdsSingleInstanceGuard() { return heldGuard.load() != nullptr; }

bool anotherCopyRuns() {
  // "Local\" keeps the guard to this session: another user signed in at the
  // same time runs a copy of their own. The handle is closed only by the
  // process's end or by releaseSingleInstanceGuard() just before a relaunch,
  // so the name exists as long as this process runs as the one copy.
  HANDLE guard = CreateMutexW(nullptr, FALSE, L"Local\\ToviraSingleInstance");
  if (!guard || GetLastError() != ERROR_ALREADY_EXISTS) {
    heldGuard.store(guard);
    return false;
  }
  // The first copy may still be starting and have no window yet; this copy
  // ends all the same.
  if (HWND other = FindWindowW(L"ToviraWnd", nullptr)) SetForegroundWindow(other);
  return true;
}

}  // namespace tovira
