#include "startup/guardian_win.h"

#include <windows.h>

#include <chrono>
#include <cstdio>

#include "startup/guardian.h"
#include "sys/ending_win.h"
#include "sys/handle_win.h"
#include "sys/log.h"
#include "sys/process_win.h"
#include "sys/winapi_win.h"
#include "tovira_settings.h"

namespace tovira {
namespace {

// The guardian's own single-instance guard, apart from the display's, so
// that the display's guard and the self-installation work as before.
constexpr wchar_t kGuardianMutex[] = L"Local\\ToviraGuardian";
// The display process's guard (single_instance_win.cpp): it exists exactly
// as long as a display process of this session runs.
constexpr wchar_t kDisplayMutex[] = L"Local\\ToviraSingleInstance";
constexpr wchar_t kWindowClass[] = L"ToviraWnd";
// The harmless message a live window answers at once.
constexpr UINT kAnswerWaitMs = 2000;
constexpr auto kLookPeriod = std::chrono::milliseconds(1000);
constexpr auto kSecondLook = std::chrono::milliseconds(300);
// The display process's last start of a guardian (UI thread only).
ULONGLONG lastGuardianStart = 0;
constexpr ULONGLONG kGuardianStartGraceMs = 10000;

bool mutexExists(const wchar_t* name) {
  // Opened and closed at once: holding it would keep a dead copy's name alive.
  return UniqueHandle(OpenMutexW(SYNCHRONIZE, FALSE, name)).valid();
}

bool endingAnnounced(HANDLE ending) { return WaitForSingleObject(ending, 0) == WAIT_OBJECT_0; }

long seconds(std::chrono::milliseconds d) {
  return static_cast<long>(std::chrono::duration_cast<std::chrono::seconds>(d).count());
}

std::string hex(DWORD code) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08lX", static_cast<unsigned long>(code));
  return buf;
}

// The display process as the guardian knows it: found through its window,
// opened so that its exit code can be read and a hung one ended.
class Display {
 public:
  // Looks for the window; a new process behind it becomes the one watched.
  HWND find() {
    HWND w = FindWindowW(kWindowClass, nullptr);
    if (!w) return nullptr;
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    if (pid && pid != pid_) {
      process_.reset(OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
      pid_ = pid;
    }
    return w;
  }
  // Why it is gone, for the log.
  std::string endText() const {
    DWORD code = STILL_ACTIVE;
    if (process_ && GetExitCodeProcess(process_.get(), &code) && code != STILL_ACTIVE)
      return "Tovira ended with exit code " + hex(code);
    return "Tovira not running";
  }
  void end() {
    if (!process_) return;
    TerminateProcess(process_.get(), 1);
    WaitForSingleObject(process_.get(), 10000);
  }
  // Waits up to the given time, and no longer than the watched process lives.
  // A process already gone ends no wait: the look after it must still come
  // later, and a new copy still starting must not be looked at without pause.
  void waitAtMost(std::chrono::milliseconds d) const {
    const auto ms = static_cast<DWORD>(d.count());
    if (process_ && WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT) {
      WaitForSingleObject(process_.get(), ms);
    } else {
      Sleep(ms);
    }
  }
  void forget() {
    process_.reset();
    pid_ = 0;
  }
  // Starts the display and watches it from that moment, not from the first
  // look at its window: a copy that dies before then still tells its end.
  MaybeError start(const std::string& exe, const std::string& dir) {
    forget();
    unsigned long pid = 0;
    MaybeError e = startWatchedProgram(exe, dir, process_, pid);
    if (!e) pid_ = pid;
    return e;
  }

 private:
  UniqueHandle process_;
  DWORD pid_ = 0;
};

GuardianSight lookAt(Display& display, HANDLE ending) {
  GuardianSight sight;
  HWND w = display.find();
  sight.displayRuns = w != nullptr || mutexExists(kDisplayMutex);
  sight.endingAnnounced = endingAnnounced(ending);
  if (w) {
    DWORD_PTR result = 0;
    sight.windowAnswered =
        SendMessageTimeoutW(w, WM_NULL, 0, 0, SMTO_ABORTIFHUNG | SMTO_BLOCK, kAnswerWaitMs, &result) != 0;
  }
  return sight;
}

enum class Waited { Elapsed, Ending, Running };

// The pause before a restart, looked through: the display may end on
// purpose meanwhile (a new version installing) or be started by someone else.
Waited pauseBeforeRestart(std::chrono::milliseconds pause, HANDLE ending) {
  const auto until = GuardianClock::now() + pause;
  for (;;) {
    if (endingAnnounced(ending)) return Waited::Ending;
    if (mutexExists(kDisplayMutex)) return Waited::Running;
    const auto left = until - GuardianClock::now();
    if (left <= GuardianClock::duration::zero()) return Waited::Elapsed;
    const auto step = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::min<GuardianClock::duration>(left, kLookPeriod));
    Sleep(static_cast<DWORD>(step.count()));
  }
}

}  // namespace

bool isGuardianProcess(bool installedCopy) { return installedCopy && isGuardianCommandLine(narrow(GetCommandLineW())); }

bool guarded(bool installedCopy) {
  if (!installedCopy) return false;
  // The test build guards only where a test asks for it, so that the tests
  // that end the program on purpose in other ways see it stay ended.
  if (settings::kTestEndpoints) return environmentVariable("TOVIRA_TEST_GUARDIAN") == "1";
  return true;
}

int runGuardian(const AppPaths& paths) {
  UniqueHandle guard(CreateMutexW(nullptr, FALSE, kGuardianMutex));
  if (!guard || GetLastError() == ERROR_ALREADY_EXISTS) return 0;
  UniqueHandle ending(CreateEventW(nullptr, TRUE, FALSE, kEndingEventName));
  if (!ending) {
    logf("guardian: %v", winError(GetLastError(), "create", "ending event"));
    return 0;
  }
  // An ending announced before this guardian began belongs to a display
  // process gone before it; the one that started it runs.
  ResetEvent(ending.get());
  const std::string exe = ownPath();
  RestartPacer pacer(settings::kGuardianFirstPause, settings::kGuardianMostPause, settings::kGuardianHealthy);
  GuardianWatch watch(settings::kGuardianHangLimit, GuardianClock::now());
  Display display;
  logf("guardian: watching");
  bool seenGone = false;
  for (;;) {
    // An end is seen at once; one seen gone is looked at again soon, to tell
    // a hand-over to a new copy from a crash without losing a second.
    display.waitAtMost(seenGone ? kSecondLook : kLookPeriod);
    const GuardianSight sight = lookAt(display, ending.get());
    seenGone = !sight.displayRuns;
    const GuardianVerdict verdict = watch.look(sight, GuardianClock::now());
    if (verdict == GuardianVerdict::Watch) continue;
    if (verdict == GuardianVerdict::Leave) {
      logf("guardian: Tovira ended on purpose -> guardian ends");
      return 0;
    }
    const auto pause = pacer.nextPause(GuardianClock::now());
    if (verdict == GuardianVerdict::EndAndRestart) {
      logf("guardian: Tovira not answering for over %d s -> end it, restart in %d s",
           seconds(settings::kGuardianHangLimit), seconds(pause));
      display.end();
    } else {
      logf("guardian: %s -> restart in %d s", display.endText(), seconds(pause));
    }
    display.forget();
    switch (pauseBeforeRestart(pause, ending.get())) {
      case Waited::Ending:
        logf("guardian: Tovira ended on purpose -> guardian ends");
        return 0;
      case Waited::Running:
        break;  // started meanwhile by someone else: watched from now on
      case Waited::Elapsed:
        if (MaybeError e = display.start(exe, paths.installDir)) logf("guardian: restart: %v", *e);
        break;
    }
    watch.restarted(GuardianClock::now());
  }
}

void prepareGuardian(const std::string& exePath, const std::string& installDir) {
  withdrawEnding();
  if (mutexExists(kGuardianMutex)) return;
  lastGuardianStart = GetTickCount64();
  if (MaybeError e = startProgramWith(exePath, {kGuardianArgument}, installDir)) logf("guardian: start: %v", *e);
}

void keepGuardian(const std::string& exePath, const std::string& installDir) {
  // A guardian just started may not yet hold its guard: it is given time
  // before it counts as gone.
  if (GetTickCount64() - lastGuardianStart < kGuardianStartGraceMs) return;
  if (mutexExists(kGuardianMutex)) return;
  lastGuardianStart = GetTickCount64();
  logf("guardian gone -> started again");
  if (MaybeError e = startProgramWith(exePath, {kGuardianArgument}, installDir)) logf("guardian: start: %v", *e);
}

}  // namespace tovira
