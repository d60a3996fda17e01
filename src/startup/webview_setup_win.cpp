#include "startup/webview_setup_win.h"

#include <windows.h>

#include "bridge/dispatch.h"
#include "sys/log.h"
#include "sys/msgbox_win.h"
#include "sys/utf.h"
#include "sys/winapi_win.h"
#include "tovira_settings.h"
#include "webview/environment_win.h"
#include "webview/loader_win.h"
#include "webview/origin.h"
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
constexpr char kEmbedFailedText[] = "تعذّر تشغيل محرك العرض WebView2.\nأعد تشغيل الجهاز ثم جرّب مرة أخرى.";

// A failed asynchronous creation leaves nothing to show and nothing to retry
// in this process: end it, and let the next start try again.
[[noreturn]] void endOnCreationFailure() { ExitProcess(1); }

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

HRESULT onControllerCreated(WebViewHost& host, const BridgeHost& bridge, HRESULT result,
                            ICoreWebView2Controller* controller) {
  if (FAILED(result) || !controller) endOnCreationFailure();
  host.controller = ComRef<ICoreWebView2Controller>::share(controller);
  controller->lpVtbl->get_CoreWebView2(controller, host.view.put());
  ICoreWebView2* view = host.view.get();
  if (!view) endOnCreationFailure();
  EventRegistrationToken token{};
  const auto onMessage = [&bridge](ICoreWebView2* sender, ICoreWebView2WebMessageReceivedEventArgs* args) {
    return onWebMessage(bridge, sender, args);
  };
  view->lpVtbl->add_WebMessageReceived(view, makeHandler<ICoreWebView2WebMessageReceivedEventHandler>(onMessage).get(),
                                       &token);
  view->lpVtbl->add_PermissionRequested(
      view, makeHandler<ICoreWebView2PermissionRequestedEventHandler>(onPermissionRequested).get(), &token);
  host.ready = true;
  return S_OK;
}

HRESULT onEnvironmentCreated(MainWindow& window, WebViewHost& host, const BridgeHost& bridge, HRESULT result,
                             ICoreWebView2Environment* environment) {
  if (FAILED(result) || !environment) endOnCreationFailure();
  host.environment = ComRef<ICoreWebView2Environment>::share(environment);
  const auto onController = [&host, &bridge](HRESULT r, ICoreWebView2Controller* controller) {
    return onControllerCreated(host, bridge, r, controller);
  };
  const HRESULT started = environment->lpVtbl->CreateCoreWebView2Controller(
      environment, window.hwnd,
      makeHandler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(onController).get());
  // Refused outright, the controller would never arrive and start-up would
  // wait for ever: the same end as a failed completion.
  if (FAILED(started)) endOnCreationFailure();
  return S_OK;
}

// Pumps the UI thread's messages until the controller exists. False when the
// quit message came first: the window is gone and there is nothing to set up.
bool waitForController(const WebViewHost& host) {
  MSG m{};
  while (!host.ready) {
    if (GetMessageW(&m, nullptr, 0, 0) <= 0) return false;
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
  return true;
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

ViewSetup embedFailed() {
  logf("embed failed");
  msgBox(kEmbedFailedText);
  return ViewSetup::EmbedFailed;
}

void connectWindow(MainWindow& window, WebViewHost& host) {
  window.view.present = true;
  window.view.setBounds = [&host](const RECT& bounds) { setViewBounds(host, bounds); };
  window.view.navigateStart = [&host] { navigateStart(host); };
}

}  // namespace

ViewSetup setUpWebView(MainWindow& window, WebViewHost& host, const BridgeHost& bridge, const AppPaths& paths) {
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  SetEnvironmentVariableW(L"WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS", kBrowserArguments);
  connectWindow(window, host);

  const auto onEnvironment = [&window, &host, &bridge](HRESULT r, ICoreWebView2Environment* environment) {
    return onEnvironmentCreated(window, host, bridge, r, environment);
  };
  const HRESULT created = createEnvironment(
      wide(paths.dataDir), makeHandler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(onEnvironment).get());
  if (created != S_OK) return embedFailed();
  if (!waitForController(host)) return ViewSetup::WindowGone;
  ICoreWebView2* view = host.view.get();
  addDocumentScript(view, kExternalInvokeScript);

  lockDownBrowserUi(view);
  mapAppFolder(host.view, paths.appDir);
  addDocumentScript(view, kBridgeFlagScript);
  fitWindow(window);
  navigateStart(host);
  window.lastHeartbeat = MonoClock::now();
  SetTimer(window.hwnd, kWatchdogTimerId, settings::kWatchdogPeriodMs, nullptr);
  logf("started, wv2 %s", runtimeVersion());
  return ViewSetup::Started;
}

}  // namespace tovira
