#include "sys/single_instance_win.h"

#include <atomic>

#include "sys/handle_win.h"

namespace tovira {
namespace {
constexpr wchar_t kGuardName[] = L"Local\\ToviraSingleInstance";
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
  HANDLE guard = CreateMutexW(nullptr, FALSE, kGuardName);
  if (!guard || GetLastError() != ERROR_ALREADY_EXISTS) {
    heldGuard.store(guard);
    return false;
  }
  // The first copy may still be starting and have no window yet; this copy
  // ends all the same.
  if (HWND other = FindWindowW(L"ToviraWnd", nullptr)) SetForegroundWindow(other);
  return true;
}

bool waitForNewCopy(unsigned long limitMs) {
  constexpr DWORD kStepMs = 50;
  const ULONGLONG until = GetTickCount64() + limitMs;
  for (;;) {
    // Opened and closed at once: holding it would keep the name alive after the new copy.
    if (UniqueHandle(OpenMutexW(SYNCHRONIZE, FALSE, kGuardName)).valid()) return true;
    if (GetTickCount64() >= until) return false;
    Sleep(kStepMs);
  }
}

}  // namespace tovira
