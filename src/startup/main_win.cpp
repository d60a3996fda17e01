// Program entry: the start-up sequence, one named step after another, on the
// process's initial thread, which stays the UI thread for the whole run.
#include <windows.h>

#include <string>

#include "bridge/bridge_win.h"
#include "install/assets.h"
#include "install/runtime_installer_win.h"
#include "install/self_install_win.h"
#include "startup/guardian_win.h"
#include "startup/webview_setup_win.h"
#include "sys/files.h"
#include "sys/log.h"
#include "sys/paths.h"
#include "sys/process_win.h"
#include "sys/single_instance_win.h"
#include "sys/winapi_win.h"
#include "webview/host_win.h"
#include "webview/loader_win.h"
#include "window/display_win.h"
#include "window/registry_win.h"
#include "window/status_screen_win.h"
#include "window/window_win.h"

namespace tovira {
namespace {

// Everything the UI thread owns, made once by start-up and handed down. It
// lives as long as the process: background tasks that outlast the message
// loop may still reach it while the process ends.
struct App {
  explicit App(const AppPaths& paths)
      : link{window, webView, paths.appDir, paths.installDir}, bridge(makeBridgeHost(link)), view{window, webView, bridge, paths} {}
  MainWindow window;
  WebViewHost webView;
  PageLink link;
  BridgeHost bridge;
  ViewContext view;
};

// Every later library load, ours or the system's on our behalf, searches
// System32 only: never the working folder or a download folder.
void restrictDllSearch() { SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32); }

// Windows starts the program again should it crash or hang (after it has
// run a minute); not after an update or a reboot, which the logon entry
// covers.
void askForRestartAfterCrash() { RegisterApplicationRestart(nullptr, RESTART_NO_PATCH | RESTART_NO_REBOOT); }

void keepAwake() {
  // Continuous and owned by the UI thread, which lives as long as the process.
  SetThreadExecutionState(ES_CONTINUOUS | ES_DISPLAY_REQUIRED | ES_SYSTEM_REQUIRED);
}

// The status screen stays up while a thread of its own fetches and installs
// the runtime and then starts the program afresh.
void showRuntimeMissing(MainWindow& window, const AppPaths& paths) {
  setStatus(window, kStatusCheckingComponents);
  startRuntimeInstaller(paths.installDir, [&window](const std::string& text) { setStatus(window, text); });
}

// The user's temporary folder joined with "Tovira"; empty when unknown.
std::string temporaryToviraFolder() {
  wchar_t buf[MAX_PATH + 1];
  const DWORD n = GetTempPathW(ARRAYSIZE(buf), buf);
  if (n == 0 || n >= ARRAYSIZE(buf)) return {};
  return joinPath(narrow(std::wstring_view(buf, n)), "Tovira");
}

// The page and the web view's data go where they can be: the install
// folder, or, when that cannot hold them, a folder under the user's
// temporary folder. Something is on the screen either way.
AppPaths wherePageAndDataGo(const AppPaths& paths) {
  AppPaths out = paths;
  const std::string temp = temporaryToviraFolder();
  std::string_view archive;
  if (!embeddedAssetArchive(archive))
    out.appDir = startPageFolder(archive, paths.appDir, temp.empty() ? std::string() : joinPath(temp, "app"));
  // The web view makes its data folder itself, inside the install folder;
  // without an install folder (it could not be made) it could make none.
  if (!systemFileOps().isFolder(paths.installDir) && !temp.empty()) {
    out.dataDir = joinPath(temp, "data");
    logf("web view data in the temporary folder %s: the install folder cannot hold it", out.dataDir);
  }
  return out;
}

int run() {
  restrictDllSearch();
  SetProcessDPIAware();
  const AppPaths paths = appPathsFrom(environmentVariable("LOCALAPPDATA"));
  const std::string exe = ownPath();
  const bool installed = isInstalledCopy(exe, paths);
  allowLoaderBesideExecutable(installed);
  createFolders(paths.appDir);
  setLogFolder(paths.installDir);
  if (isGuardianProcess(installed)) return runGuardian(paths);
  // Before the single-instance guard: the installed copy this starts must
  // not find the guard taken by the process that started it.
  if (installIfNeeded(paths)) return 0;

  if (anotherCopyRuns()) return 0;
  const bool guard = guarded(installed);
  if (guard) prepareGuardian(exe, paths.installDir);
  askForRestartAfterCrash();
  if (MaybeError err = extractAssets(paths.appDir)) logf("assets: %v", *err);
  keepAwake();
  restoreRotation(regGetDWORD("rot"), primaryDisplay());
  static App app(wherePageAndDataGo(paths));
  // A page installed by an update stays on trial across restarts.
  app.window.trial.begin(trialAtStart(app.view.paths.appDir), MonoClock::now());
  if (guard) {
    app.window.everyTick = [exe, dir = paths.installDir] { keepGuardian(exe, dir); };
    // Not when the screen is handed to a new copy: the guardian watches that one.
    app.window.endingOnPurpose = [] {
      if (holdsSingleInstanceGuard()) announceEnding();
    };
  }
  createWindow(app.window);
  startTicking(app.window);
  startRemote(app.link);

  const bool runtimePresent = !runtimeVersion().empty();
  if (runtimePresent) {
    // After a failed embedding the box has been shown.
    if (setUpWebView(app.view) != ViewSetup::Started) return 0;
  } else {
    showRuntimeMissing(app.window, paths);
  }

  msgLoop();
  return 0;
}

}  // namespace
}  // namespace tovira

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) { return tovira::run(); }
