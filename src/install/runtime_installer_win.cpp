#include "install/runtime_installer_win.h"

#include <windows.h>
// After windows.h, which it builds on.
#include <shellapi.h>

#include <thread>

#include "install/runtime_installer.h"
#include "install/signer_win.h"
#include "sys/detached_thread.h"
#include "sys/dll_win.h"
#include "sys/download_win.h"
#include "sys/handle_win.h"
#include "sys/http_win.h"
#include "sys/log.h"
#include "sys/process_win.h"
#include "sys/single_instance_win.h"
#include "sys/winapi_win.h"
#include "tovira_settings.h"
#include "webview/loader_win.h"

namespace tovira {
namespace {

constexpr std::chrono::milliseconds kProbeLimit{8000};
constexpr DWORD kBootstrapperWaitMs = 900000;  // 15 minutes

std::string tempFolder() {
  wchar_t buf[MAX_PATH + 1];
  const DWORD n = GetTempPathW(ARRAYSIZE(buf), buf);
  return (n > 0 && n < ARRAYSIZE(buf)) ? narrow(std::wstring_view(buf, n)) : std::string();
}

std::string bootstrapperPath() {
  std::string dir = tempFolder();
  if (!dir.empty() && dir.back() != '\\') dir += '\\';
  return dir + kBootstrapperName;
}

// The executable's own path, no arguments, working folder installDir; a
// failure to start is not reported. This copy ends only once the new one
// holds the guard (or after a few seconds): a moment with no copy at all
// would look like a crash to the guardian.
void startNewCopy(const std::string& installDir) {
  const std::string exe = ownPath();
  if (!exe.empty() && !startProgram(exe, installDir)) waitForNewCopy(3000);
}

}  // namespace

bool online() {
  HttpClient client(kProbeLimit);
  HttpRequest req;
  req.method = "HEAD";
  req.url = probeUrl(settings::kLinkRedirectorHost);
  // Any status at all means the Internet is reachable.
  return !client.send(req).error;
}

MaybeError shellRun(const std::string& file, const std::string& parameters) {
  static_assert(sizeof(SHELLEXECUTEINFOW) == 112, "the record as the x86-64 shell expects it");
  const std::wstring wfile = wide(file);
  const std::wstring wparams = wide(parameters);
  SHELLEXECUTEINFOW sei{};
  sei.cbSize = sizeof sei;
  sei.fMask = SEE_MASK_NOCLOSEPROCESS;  // hand back the process to wait for
  sei.hwnd = nullptr;
  sei.lpVerb = L"open";
  sei.lpFile = wfile.c_str();
  sei.lpParameters = wparams.c_str();
  sei.lpDirectory = nullptr;
  sei.nShow = SW_SHOWNORMAL;
  // Bound here, not imported: the shell library is large, and every start of
  // the program would load it for this one rare call.
  using ShellExecuteExFn = BOOL(WINAPI*)(SHELLEXECUTEINFOW*);
  static const auto shellExecuteEx = exported<ShellExecuteExFn>(systemDll(L"shell32.dll"), "ShellExecuteExW");
  if (!shellExecuteEx) return winError(ERROR_PROC_NOT_FOUND);
  if (!shellExecuteEx(&sei)) return winError(GetLastError());
  // A bootstrapper that outlasts the wait goes on running; a runtime it
  // installs later is found at a later check.
  if (const UniqueHandle process(sei.hProcess); process) WaitForSingleObject(process.get(), kBootstrapperWaitMs);
  return std::nullopt;
}

void runtimeInstaller(std::string installDir, StatusFn showStatus) {
  const std::string file = bootstrapperPath();
  InstallerSteps steps;
  steps.runtimePresent = [] { return !runtimeVersion().empty(); };
  steps.online = [] { return online(); };
  steps.unusableRuntime = [] { return unusableRuntime(); };
  steps.fetchBootstrapper = [&file] {
    const auto fetch = [&file] {
      return download(bootstrapperUrl(settings::kLinkRedirectorHost), file, 0, settings::kBootstrapperMaxBytes);
    };
    return fetchTrusted(fetch, [&file] { return checkBootstrapperSigner(file); });
  };
  steps.runBootstrapper = [&file] { return shellRun(file, kBootstrapperArgs); };
  steps.showStatus = std::move(showStatus);
  steps.sleep = [](std::chrono::milliseconds d) { std::this_thread::sleep_for(d); };
  steps.log = [](const std::string& line) { logMessage(line); };
  steps.releaseGuard = [] { releaseSingleInstanceGuard(); };
  steps.startNewCopy = [&installDir] { startNewCopy(installDir); };
  // From this thread: the UI thread ends with the process.
  steps.endProcess = [] { ExitProcess(0); };
  runInstallerLoop(steps, InstallerPauses{});
}

void startRuntimeInstaller(std::string installDir, StatusFn showStatus) {
  startDetached([installDir = std::move(installDir), showStatus = std::move(showStatus)] {
    runtimeInstaller(installDir, showStatus);
  });
}

}  // namespace tovira
