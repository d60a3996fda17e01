#include "startup/webview_setup_win.h"

#include <windows.h>

#include <chrono>

#include "bridge/dispatch.h"
#include "install/assets.h"
#include "sys/files.h"
#include "sys/handle_win.h"
#include "sys/log.h"
#include "sys/msgbox_win.h"
#include "sys/process_win.h"
#include "sys/single_instance_win.h"
#include "sys/winapi_win.h"
#include "tovira_settings.h"
#include "webview/environment_options_win.h"
#include "webview/environment_win.h"
#include "webview/loader_win.h"
#include "webview/origin.h"
#include "webview/process_failure.h"
#include "window/status_screen_win.h"
#include "window/watchdog.h"

namespace tovira {
namespace {

// Media may start with nobody at the screen (the call to prayer), no
// translation offer or SmartScreen checks, no overscroll history navigation.
constexpr wchar_t kBrowserArguments[] =
    L"--autoplay-policy=no-user-gesture-required --disable-features=Translate,msSmartScreenProtection "
    L"--overscroll-history-navigation=0";
constexpr wchar_t kExternalInvokeScript[] = L"window.external={invoke:s=>window.chrome.webview.postMessage(s)}";
constexpr wchar_t kBridgeFlagScript[] = L"window.__DESK_WIN=1;";
// How long a copy handing over waits for the new one to take the guard;
// the UI thread waits, so well below the guardian's hang limit.
constexpr unsigned long kHandOverWaitMs = 3000;
constexpr char kEmbedFailedText[] = "تعذّر تشغيل محرك العرض WebView2.\nأعد تشغيل الجهاز ثم جرّب مرة أخرى.";

std::string toUtf8(const CoTaskString& s) { return narrow(s.str()); }

HRESULT onWebMessage(const BridgeHost& bridge, ICoreWebView2* sender, ICoreWebView2WebMessageReceivedEventArgs* args) {
  CoTaskString source;
  args->lpVtbl->get_Source(args, source.put());
  // Only our own page may command the host; anything else is dropped unseen.
  if (!isOwnOrigin(toUtf8(source), settings::kVirtualHost)) return S_OK;
  CoTaskString text;
  if (FAILED(args->lpVtbl->TryGetWebMessageAsString(args, text.put()))) text = CoTaskString();
  onPageMessage(toUtf8(text), bridge);
  sender->lpVtbl->PostWebMessageAsString(sender, text.get() ? text.get() : L"");
  return S_OK;
}

HRESULT onPermissionRequested(ICoreWebView2*, ICoreWebView2PermissionRequestedEventArgs* args) {
  // Nobody can answer a prompt at a wall screen: our page gets what it asks
  // for, every other document is refused.
  CoTaskString uri;
  args->lpVtbl->get_Uri(args, uri.put());
  const bool own = isOwnOrigin(toUtf8(uri), settings::kVirtualHost);
  args->lpVtbl->put_State(args, own ? COREWEBVIEW2_PERMISSION_STATE_ALLOW : COREWEBVIEW2_PERMISSION_STATE_DENY);
  return S_OK;
}

void lockDownBrowserUi(ICoreWebView2* view) {
  ComRef<ICoreWebView2Settings> s;
  if (FAILED(view->lpVtbl->get_Settings(view, s.put())) || !s) return;
  ICoreWebView2Settings* p = s.get();
  p->lpVtbl->put_AreDefaultContextMenusEnabled(p, FALSE);
  p->lpVtbl->put_AreDevToolsEnabled(p, FALSE);
  p->lpVtbl->put_IsZoomControlEnabled(p, FALSE);
  p->lpVtbl->put_IsStatusBarEnabled(p, FALSE);
  // The newer settings exist only in newer runtimes; an older one keeps them.
  if (auto s3 = s.as<ICoreWebView2Settings3>()) s3.get()->lpVtbl->put_AreBrowserAcceleratorKeysEnabled(s3.get(), FALSE);
  if (auto s5 = s.as<ICoreWebView2Settings5>()) s5.get()->lpVtbl->put_IsPinchZoomEnabled(s5.get(), FALSE);
  if (auto s6 = s.as<ICoreWebView2Settings6>()) s6.get()->lpVtbl->put_IsSwipeNavigationEnabled(s6.get(), FALSE);
}

void mapAppFolder(const ComRef<ICoreWebView2>& view, const std::string& appDir) {
  auto v3 = view.as<ICoreWebView2_3>();
  if (!v3) return;  // too old a runtime: no page, and the watchdog keeps trying
  const HRESULT hr = v3.get()->lpVtbl->SetVirtualHostNameToFolderMapping(
      v3.get(), wide(settings::kVirtualHost).c_str(), wide(appDir).c_str(), COREWEBVIEW2_HOST_RESOURCE_ACCESS_KIND_ALLOW);
  if (FAILED(hr)) logf("host mapping: %v", winError(static_cast<DWORD>(hr)));
}

void addDocumentScript(ICoreWebView2* view, const wchar_t* script) {
  view->lpVtbl->AddScriptToExecuteOnDocumentCreated(view, script, nullptr);
}

// An administrator's full token: the runtime then ignores the environment
// variable, and only the options object carries the arguments.
bool runsElevated() {
  HANDLE raw = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw)) return false;
  const UniqueHandle token(raw);
  TOKEN_ELEVATION elevation{};
  DWORD size = 0;
  return GetTokenInformation(token.get(), TokenElevation, &elevation, sizeof elevation, &size) &&
         elevation.TokenIsElevated != 0;
}

ViewSetup embedFailed(MainWindow& window) {
  logf("embed failed");
  // The box is topmost itself, but not every system honours that over
  // another topmost window: the full-screen window goes first, and its
  // timer with it, which would otherwise bring it back over the box.
  KillTimer(window.hwnd, kWatchdogTimerId);
  ShowWindow(window.hwnd, SW_HIDE);
  msgBox(kEmbedFailedText);
  return ViewSetup::EmbedFailed;
}

// While no view exists the window paints the status screen with this text.
void showStatus(ViewContext& ctx, const char* text) {
  ctx.window.view.present = false;
  setStatus(ctx.window, text);
}

void startCreation(ViewContext& ctx);

// A creation step failed: what was made goes, the screen says so, and the
// whole creation is tried again after a pause that grows each time. A
// completion still on its way belongs to the failed attempt and is dropped.
void creationFailed(ViewContext& ctx, const char* step, HRESULT hr) {
  logf("web view %s failed: %v", step, winError(static_cast<DWORD>(hr)));
  closeView(ctx.host);
  showStatus(ctx, kStatusRetrying);
  const unsigned attempt = ++ctx.host.generation;
  onUIAfter(ctx.window, ctx.host.retries.nextPause(), [&ctx, attempt] {
    if (attempt == ctx.host.generation) startCreation(ctx);
  });
}

// The rest of the set-up, the same at start-up and after every recreation:
// the scripts, the lock-down, the mapping, the bounds and the start page.
void finishSetUp(ViewContext& ctx) {
  WebViewHost& host = ctx.host;
  ICoreWebView2* view = host.view.get();
  addDocumentScript(view, kExternalInvokeScript);
  lockDownBrowserUi(view);
  mapAppFolder(host.view, ctx.paths.appDir);
  addDocumentScript(view, kBridgeFlagScript);
  ctx.window.view.present = true;
  fitWindow(ctx.window);
  navigateStart(host);
  ctx.window.lastHeartbeat = MonoClock::now();
  host.hang.responsive();
  host.retries.succeeded();
  if (host.started) {
    logf("web view recreated, wv2 %s", runtimeVersion());
    return;
  }
  host.started = true;
  SetTimer(ctx.window.hwnd, kWatchdogTimerId, settings::kWatchdogPeriodMs, nullptr);
  logf("started, wv2 %s", runtimeVersion());
}

// Gives the view up and makes a new one in this process, at once.
void recreate(ViewContext& ctx) {
  closeView(ctx.host);
  showStatus(ctx, kStatusRestarting);
  startCreation(ctx);
}

const char* remedyText(FailureRemedy remedy) {
  switch (remedy) {
    case FailureRemedy::Recreate: return " -> new web view";
    case FailureRemedy::Reload: return " -> reload";
    default: return "";
  }
}

HRESULT onProcessFailed(ViewContext& ctx, ICoreWebView2* sender, ICoreWebView2ProcessFailedEventArgs* args) {
  if (!sender || sender != ctx.host.view.get()) return S_OK;  // a view already given up
  COREWEBVIEW2_PROCESS_FAILED_KIND kind{};
  if (FAILED(args->lpVtbl->get_ProcessFailedKind(args, &kind))) return S_OK;
  const auto now = FailureClock::now();
  const FailureRemedy remedy = remedyFor(kind);
  if (const auto line = ctx.host.failures.note(kind, now)) logf("%s%s", *line, remedyText(remedy));
  switch (remedy) {
    case FailureRemedy::Recreate:
      // Not inside the view's own event: the controller is closed from the loop.
      onUI(ctx.window, [&ctx] { recreate(ctx); });
      break;
    case FailureRemedy::Reload:
      reloadPage(ctx.host);
      break;
    case FailureRemedy::Watch:
      if (ctx.host.hang.unresponsive(now, settings::kHangLimit)) {
        logf("web view: page unresponsive for over %d s -> reload",
             std::chrono::duration_cast<std::chrono::seconds>(settings::kHangLimit).count());
        reloadPage(ctx.host);
      }
      break;
    case FailureRemedy::LogOnly:
      break;
  }
  return S_OK;
}

HRESULT onControllerCreated(ViewContext& ctx, unsigned attempt, HRESULT result, ICoreWebView2Controller* controller) {
  if (attempt != ctx.host.generation || !IsWindow(ctx.window.hwnd)) {
    // A late controller of an attempt given up: nobody will use it.
    if (SUCCEEDED(result) && controller) controller->lpVtbl->Close(controller);
    return S_OK;
  }
  if (FAILED(result) || !controller) {
    creationFailed(ctx, "controller", FAILED(result) ? result : E_POINTER);
    return S_OK;
  }
  WebViewHost& host = ctx.host;
  host.controller = ComRef<ICoreWebView2Controller>::share(controller);
  controller->lpVtbl->get_CoreWebView2(controller, host.view.put());
  ICoreWebView2* view = host.view.get();
  if (!view) {
    creationFailed(ctx, "controller", E_NOINTERFACE);
    return S_OK;
  }
  EventRegistrationToken token{};
  const BridgeHost& bridge = ctx.bridge;
  const auto onMessage = [&bridge](ICoreWebView2* sender, ICoreWebView2WebMessageReceivedEventArgs* args) {
    return onWebMessage(bridge, sender, args);
  };
  view->lpVtbl->add_WebMessageReceived(view, makeHandler<ICoreWebView2WebMessageReceivedEventHandler>(onMessage).get(),
                                       &token);
  view->lpVtbl->add_PermissionRequested(
      view, makeHandler<ICoreWebView2PermissionRequestedEventHandler>(onPermissionRequested).get(), &token);
  const auto onFailure = [&ctx](ICoreWebView2* sender, ICoreWebView2ProcessFailedEventArgs* args) {
    return onProcessFailed(ctx, sender, args);
  };
  view->lpVtbl->add_ProcessFailed(view, makeHandler<ICoreWebView2ProcessFailedEventHandler>(onFailure).get(), &token);
  host.ready = true;
  finishSetUp(ctx);
  return S_OK;
}

HRESULT onEnvironmentCreated(ViewContext& ctx, unsigned attempt, HRESULT result, ICoreWebView2Environment* environment) {
  if (attempt != ctx.host.generation || !IsWindow(ctx.window.hwnd)) return S_OK;
  if (FAILED(result) || !environment) {
    creationFailed(ctx, "environment", FAILED(result) ? result : E_POINTER);
    return S_OK;
  }
  ctx.host.environment = ComRef<ICoreWebView2Environment>::share(environment);
  const auto onController = [&ctx, attempt](HRESULT r, ICoreWebView2Controller* controller) {
    return onControllerCreated(ctx, attempt, r, controller);
  };
  const HRESULT started = environment->lpVtbl->CreateCoreWebView2Controller(
      environment, ctx.window.hwnd,
      makeHandler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(onController).get());
  // Refused outright, the controller would never arrive: the same as a failed completion.
  if (FAILED(started)) creationFailed(ctx, "controller", started);
  return S_OK;
}

// Asks for a new environment; the rest follows in its completion. The
// result is the creation call's own: a failure means no completion comes.
HRESULT beginCreation(ViewContext& ctx) {
  const unsigned attempt = ++ctx.host.generation;
  const auto onEnvironment = [&ctx, attempt](HRESULT r, ICoreWebView2Environment* environment) {
    return onEnvironmentCreated(ctx, attempt, r, environment);
  };
  // The arguments also ride in the options: an elevated process's
  // environment variable is ignored by newer runtimes.
  return createEnvironment(wide(ctx.paths.dataDir),
                           makeHandler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(onEnvironment).get(),
                           makeEnvironmentOptions(kBrowserArguments).get());
}

void startCreation(ViewContext& ctx) {
  if (const HRESULT hr = beginCreation(ctx); hr != S_OK) creationFailed(ctx, "environment", hr);
}

// The hand-over the runtime installer uses: the guard is given up, the
// program started afresh, and this copy ends through its window. When the
// new copy cannot be started this one takes the guard back and goes on.
void restartProgram(ViewContext& ctx) {
  closeView(ctx.host);
  releaseSingleInstanceGuard();
  const std::string exe = ownPath();
  const MaybeError err = exe.empty() ? MaybeError(makeError("own path unknown")) : startProgram(exe, ctx.paths.installDir);
  if (!err) {
    // Not before the new copy has taken over: a moment with no copy at all
    // would look like a crash to the guardian.
    waitForNewCopy(kHandOverWaitMs);
    closeWindow(ctx.window);
    return;
  }
  logf("restart: %v", *err);
  anotherCopyRuns();
  recreate(ctx);
}

// The page on trial failed: the one before it is put in place and loaded,
// on trial in its turn, and the ladder starts again from the bottom.
void rollBackPage(ViewContext& ctx) {
  MainWindow& w = ctx.window;
  const TrialRecord next = rollBack(w.trial.record, RollbackEnv{ctx.paths.appDir, systemFileOps(), carriedStartPage});
  const auto now = MonoClock::now();
  w.trial.begin(next, now);
  w.ladder.heartbeat();
  w.lastHeartbeat = now;
  navigateStart(ctx.host);
}

void connectWindow(ViewContext& ctx) {
  ViewHooks& hooks = ctx.window.view;
  WebViewHost& host = ctx.host;
  hooks.present = true;
  hooks.setBounds = [&host](const RECT& bounds) { setViewBounds(host, bounds); };
  hooks.navigateStart = [&host] { navigateStart(host); };
  hooks.recreate = [&ctx] { recreate(ctx); };
  hooks.restart = [&ctx] { restartProgram(ctx); };
  hooks.rollBack = [&ctx] { rollBackPage(ctx); };
  hooks.trialPassed = [&ctx] {
    logf("page build %d proved itself", ctx.window.trial.record.build);
    endTrial(ctx.paths.appDir);
    ctx.window.trial.record = {};
  };
  hooks.mayRestart = [&ctx] { return mayRestartFor(ctx.paths.appDir); };
  hooks.close = [&host] {
    ++host.generation;  // nothing still on its way may bring a view back
    closeView(host);
  };
}

}  // namespace

ViewSetup setUpWebView(ViewContext& ctx) {
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  SetEnvironmentVariableW(L"WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS", kBrowserArguments);
  if (runsElevated()) logf("running elevated: browser arguments through the options object");
  connectWindow(ctx);
  // Only a refusal of the very first creation is a broken installation worth
  // a box; everything after it, and every later failure, is tried again.
  if (beginCreation(ctx) != S_OK) return embedFailed(ctx.window);
  return ViewSetup::Started;
}

}  // namespace tovira
