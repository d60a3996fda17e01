#include "install/self_install_win.h"

#include <windows.h>

#include <string>

#include "install/assets.h"
#include "sys/ending_win.h"
#include "sys/files.h"
#include "sys/handle_win.h"
#include "sys/log.h"
#include "sys/msgbox_win.h"
#include "sys/paths.h"
#include "sys/process_win.h"
#include "sys/winapi_win.h"

namespace tovira {
namespace {

// Time for the copies ended by taskkill to let go of the installed file.
constexpr DWORD kReleaseWaitMs = 800;
// Two copies started in the same instant (a double click) would end each
// other through taskkill and install nothing: one installs at a time. The
// other waits this long at most; an installation takes seconds.
constexpr wchar_t kInstallLockName[] = L"Local\\ToviraInstall";
constexpr DWORD kInstallWaitMs = 120000;

// This copy's turn to install, held until the installed copy is started.
class InstallTurn {
 public:
  // Waits while another copy installs. A turn without a lock (none could be
  // made) lets this copy install as before.
  InstallTurn() : lock_(CreateMutexW(nullptr, FALSE, kInstallLockName)) {
    if (!lock_) return;
    DWORD got = WaitForSingleObject(lock_.get(), 0);
    if (got == WAIT_TIMEOUT) {
      waited_ = true;
      got = WaitForSingleObject(lock_.get(), kInstallWaitMs);
    }
    owned_ = got == WAIT_OBJECT_0 || got == WAIT_ABANDONED;
    // A copy ended in the middle of its installation leaves nothing to rely on.
    otherFinished_ = waited_ && got == WAIT_OBJECT_0;
  }
  ~InstallTurn() {
    if (owned_) ReleaseMutex(lock_.get());
  }
  InstallTurn(const InstallTurn&) = delete;
  InstallTurn& operator=(const InstallTurn&) = delete;

  // Another copy installed meanwhile and finished its installation.
  bool otherFinished() const { return otherFinished_; }

 private:
  UniqueHandle lock_;
  bool waited_ = false;
  bool owned_ = false;
  bool otherFinished_ = false;
};

// Puts bytes at target without a half-written file ever standing there: they
// go to target.tmp first; only a complete copy is renamed into place, after
// the current target has moved to target.old. When that last rename fails
// the previous copy goes back, so the installation that was there still runs.
MaybeError replaceExecutable(const std::string& target, const std::string& bytes) {
  const std::string tmp = target + ".tmp";
  const std::string old = target + ".old";
  // On disk before it is renamed into place: a power cut must not leave an
  // empty Tovira.exe where a working one stood.
  if (MaybeError e = systemFileOps().writeNew(tmp, bytes)) {
    DeleteFileW(wide(tmp).c_str());
    return e;
  }
  DeleteFileW(wide(old).c_str());
  const bool movedAside = MoveFileExW(wide(target).c_str(), wide(old).c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
  if (!MoveFileExW(wide(tmp).c_str(), wide(target).c_str(), MOVEFILE_REPLACE_EXISTING)) {
    const Error e = winError(GetLastError(), "rename", target);
    if (movedAside) MoveFileExW(wide(old).c_str(), wide(target).c_str(), 0);
    DeleteFileW(wide(tmp).c_str());
    return e;
  }
  return std::nullopt;
}

// Ends every other running Tovira.exe, so the installed file is free to be
// replaced; this process is spared by its id, also when it is itself named
// Tovira.exe. Finding none is no failure.
void endOtherCopies() {
  // The running copy's guardian must not start the old version again meanwhile.
  announceEnding();
  runHidden("taskkill.exe", {"/F", "/IM", "Tovira.exe", "/FI", "PID ne " + std::to_string(GetCurrentProcessId())});
  Sleep(kReleaseWaitMs);
}

void showInstallFailure(const std::string& installDir, const Error& e) {
  msgBox("تعذّر تثبيت Tovira في المجلد:\n" + installDir + "\n\n" + errorText(e));
}

// This copy goes on where it is. The logon entry names it only when nothing
// better is there: an entry for another program file that exists (an earlier
// installation that starts) stays.
void runInPlace(const std::string& self, const std::string& target) {
  const std::string current = autostartPath();
  const bool better = !current.empty() && !samePath(current, target) && !samePath(current, self) &&
                      GetFileAttributesW(wide(current).c_str()) != INVALID_FILE_ATTRIBUTES;
  if (better) {
    logf("running in place from %s; logon entry kept: %s", self, current);
    return;
  }
  logf("running in place from %s; logon entry set to it", self);
  setAutostart(self);
}

}  // namespace

bool installIfNeeded(const AppPaths& paths) {
  const std::string self = ownPath();
  const std::string target = installedExe(paths);
  // Without LOCALAPPDATA the install folder is relative to the working folder,
  // and the installed copy, started in that folder, would find its own
  // install folder one level deeper and install again, without end. With no
  // fixed place to install to, the program runs where it is.
  if (!isFullyQualified(paths.installDir)) return false;
  if (self.empty() || isInstalledCopy(self, paths)) return false;

  const InstallTurn turn;
  std::string bytes;
  MaybeError e = systemFileOps().readWhole(self, bytes);
  if (!e && turn.otherFinished()) {
    // The copy this one waited for installed these very bytes and handed
    // over to them: there is nothing left to do, and ending the installed
    // copy again would only flicker.
    std::string installed;
    if (!systemFileOps().readWhole(target, installed) && installed == bytes) {
      logf("installed by another copy");
      return true;
    }
  }

  createFolders(paths.installDir);
  endOtherCopies();
  if (!e) e = replaceExecutable(target, bytes);
  if (e) {
    showInstallFailure(paths.installDir, *e);
    // The running copies were ended above: the screen must not stay dark.
    // The installation that was there starts again; without one that
    // starts, this copy shows the page from where it is.
    if (GetFileAttributesW(wide(target).c_str()) != INVALID_FILE_ATTRIBUTES) {
      if (MaybeError started = startProgram(target, paths.installDir)) {
        logf("installed copy: %v", *started);
      } else {
        logf("installation failed; the installed copy started again");
        return true;
      }
    }
    runInPlace(self, target);
    return false;
  }

  if (MaybeError assets = extractAssets(paths.appDir)) logf("assets: %v", *assets);
  logf("installed from %s", self);
  if (MaybeError started = startProgram(target, paths.installDir)) {
    // Nothing would be on the screen: this copy carries on instead. The
    // logon entry must start something after a reboot, and the installed
    // copy cannot be started.
    logf("hand-over: %v", *started);
    runInPlace(self, target);
    return false;
  }
  // Only a copy that has started earns the logon entry and the shortcuts.
  setAutostart(target);
  makeShortcuts(target);
  return true;
}

}  // namespace tovira
