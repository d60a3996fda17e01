#include "knobs.h"
#include "objects.h"

namespace tovira::standin {
namespace {

using WebMessageHandler = ICoreWebView2WebMessageReceivedEventHandler;
using PermissionHandler = ICoreWebView2PermissionRequestedEventHandler;
using ProcessFailedHandler = ICoreWebView2ProcessFailedEventHandler;
using ScriptAdded = ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler;
using ScriptExecuted = ICoreWebView2ExecuteScriptCompletedHandler;

struct WebView : ICoreWebView2_3, Counted {
  WebView(std::shared_ptr<Dispatcher> d, ComRef<ICoreWebView2Environment> env);
  ~WebView() { dispatcher->detach(this); }
  // TOVIRA_STANDIN_NO_V3 plays a runtime older than the interfaces that bring
  // the host mapping.
  bool offers(REFIID iid) const {
    if (isUnknown(iid) || IsEqualIID(iid, IID_ICoreWebView2)) return true;
    if (IsEqualIID(iid, IID_ICoreWebView2_2) || IsEqualIID(iid, IID_ICoreWebView2_3))
      return !knobOn(L"TOVIRA_STANDIN_NO_V3");
    return false;
  }
  bool isClosed() const { return closed; }

  std::shared_ptr<Dispatcher> dispatcher;
  ComRef<ICoreWebView2Environment> environment;
  ComRef<ICoreWebView2Settings6> settings;  // made at the first get_Settings, the same object afterwards
  std::wstring source = L"about:blank";
  EventList<WebMessageHandler> webMessageReceived;
  EventList<PermissionHandler> permissionRequested;
  EventList<ProcessFailedHandler> processFailed;
  OtherEvents otherEvents;
  std::map<std::wstring, std::wstring> hostMappings;
  int scriptsAdded = 0;
  bool closed = false;
};

}  // namespace

template <>
struct Impl<ICoreWebView2_3> {
  using type = WebView;
};

namespace {

HRESULT STDMETHODCALLTYPE getSettings(ICoreWebView2_3* p, ICoreWebView2Settings** settings) {
  journal("get_Settings");
  if (!settings) return E_POINTER;
  *settings = nullptr;
  if (closedNow(p)) return closedResult();
  if (knobOn(L"TOVIRA_STANDIN_NO_SETTINGS")) return E_FAIL;
  auto* w = self(p);
  if (!w->settings) w->settings = newSettings();
  *settings = asBase<ICoreWebView2Settings>(ComRef<ICoreWebView2Settings6>(w->settings).detach());
  return S_OK;
}

HRESULT STDMETHODCALLTYPE getSource(ICoreWebView2_3* p, LPWSTR* uri) {
  journal("get_Source");
  if (!uri) return E_POINTER;
  *uri = nullptr;
  if (closedNow(p)) return closedResult();
  return coTaskCopy(self(p)->source, uri);
}

HRESULT STDMETHODCALLTYPE navigate(ICoreWebView2_3* p, LPCWSTR uri) {
  journal("Navigate", {utf8(uri)});
  if (closedNow(p)) return closedResult();
  if (!uri || !*uri) return E_INVALIDARG;
  self(p)->source = uri;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE navigateToString(ICoreWebView2_3* p, LPCWSTR htmlContent) {
  journal("NavigateToString", {utf8(htmlContent)});
  if (closedNow(p)) return closedResult();
  if (!htmlContent) return E_INVALIDARG;
  self(p)->source = L"about:blank";
  return S_OK;
}

HRESULT STDMETHODCALLTYPE addPermissionRequested(ICoreWebView2_3* p, PermissionHandler* handler,
                                                 EventRegistrationToken* token) {
  journal("add_PermissionRequested");
  if (closedNow(p)) return closedResult();
  return self(p)->permissionRequested.add(handler, token);
}

HRESULT STDMETHODCALLTYPE removePermissionRequested(ICoreWebView2_3* p, EventRegistrationToken token) {
  journal("remove_PermissionRequested", {std::to_string(token.value)});
  return self(p)->permissionRequested.remove(token);
}

HRESULT STDMETHODCALLTYPE addWebMessageReceived(ICoreWebView2_3* p, WebMessageHandler* handler,
                                                EventRegistrationToken* token) {
  journal("add_WebMessageReceived");
  if (closedNow(p)) return closedResult();
  return self(p)->webMessageReceived.add(handler, token);
}

HRESULT STDMETHODCALLTYPE removeWebMessageReceived(ICoreWebView2_3* p, EventRegistrationToken token) {
  journal("remove_WebMessageReceived", {std::to_string(token.value)});
  return self(p)->webMessageReceived.remove(token);
}

HRESULT STDMETHODCALLTYPE addProcessFailed(ICoreWebView2_3* p, ProcessFailedHandler* handler,
                                           EventRegistrationToken* token) {
  journal("add_ProcessFailed");
  if (closedNow(p)) return closedResult();
  return self(p)->processFailed.add(handler, token);
}

HRESULT STDMETHODCALLTYPE removeProcessFailed(ICoreWebView2_3* p, EventRegistrationToken token) {
  journal("remove_ProcessFailed", {std::to_string(token.value)});
  return self(p)->processFailed.remove(token);
}

HRESULT STDMETHODCALLTYPE addScriptToExecuteOnDocumentCreated(ICoreWebView2_3* p, LPCWSTR javaScript,
                                                              ScriptAdded* handler) {
  journal("AddScriptToExecuteOnDocumentCreated", {utf8(javaScript)});
  if (closedNow(p)) return closedResult();
  if (!javaScript) return E_INVALIDARG;
  auto* w = self(p);
  const std::wstring id = std::to_wstring(++w->scriptsAdded);
  if (handler) {
    auto completed = ComRef<ScriptAdded>::share(handler);
    w->dispatcher->post([completed, id] { completed.get()->lpVtbl->Invoke(completed.get(), S_OK, id.c_str()); });
  }
  return S_OK;
}

HRESULT STDMETHODCALLTYPE removeScriptToExecuteOnDocumentCreated(ICoreWebView2_3* p, LPCWSTR id) {
  journal("RemoveScriptToExecuteOnDocumentCreated", {utf8(id)});
  return closedNow(p) ? closedResult() : S_OK;
}

// No page runs here: every script's value is null.
HRESULT STDMETHODCALLTYPE executeScript(ICoreWebView2_3* p, LPCWSTR javaScript, ScriptExecuted* handler) {
  journal("ExecuteScript", {utf8(javaScript)});
  if (closedNow(p)) return closedResult();
  if (!javaScript) return E_INVALIDARG;
  if (handler) {
    auto completed = ComRef<ScriptExecuted>::share(handler);
    self(p)->dispatcher->post([completed] { completed.get()->lpVtbl->Invoke(completed.get(), S_OK, L"null"); });
  }
  return S_OK;
}

template <Literal method, class Iface>
HRESULT STDMETHODCALLTYPE journalOnly(Iface* p) {
  journal(method.text);
  return closedNow(p) ? closedResult() : S_OK;
}

template <Literal method, class Iface>
HRESULT STDMETHODCALLTYPE journalText(Iface* p, LPCWSTR text) {
  journal(method.text, {utf8(text)});
  return closedNow(p) ? closedResult() : S_OK;
}

template <Literal method, class Iface>
HRESULT STDMETHODCALLTYPE answerFalse(Iface* p, BOOL* value) {
  journal(method.text);
  if (!value) return E_POINTER;
  *value = FALSE;
  return closedNow(p) ? closedResult() : S_OK;
}

HRESULT STDMETHODCALLTYPE getBrowserProcessId(ICoreWebView2_3* p, UINT32* value) {
  journal("get_BrowserProcessId");
  if (!value) return E_POINTER;
  *value = 0;
  if (closedNow(p)) return closedResult();
  *value = GetCurrentProcessId();
  return S_OK;
}

HRESULT STDMETHODCALLTYPE getDocumentTitle(ICoreWebView2_3* p, LPWSTR* title) {
  journal("get_DocumentTitle");
  if (!title) return E_POINTER;
  *title = nullptr;
  if (closedNow(p)) return closedResult();
  return coTaskCopy(L"", title);
}

template <Literal method>
HRESULT STDMETHODCALLTYPE resourceFilter(ICoreWebView2_3* p, LPCWSTR uri, INT32 resourceContext) {
  journal(method.text, {utf8(uri), std::to_string(resourceContext)});
  return closedNow(p) ? closedResult() : S_OK;
}

HRESULT STDMETHODCALLTYPE getEnvironment(ICoreWebView2_3* p, ICoreWebView2Environment** environment) {
  journal("get_Environment");
  if (!environment) return E_POINTER;
  *environment = nullptr;
  if (closedNow(p)) return closedResult();
  *environment = ComRef<ICoreWebView2Environment>(self(p)->environment).detach();
  return S_OK;
}

HRESULT STDMETHODCALLTYPE setVirtualHostNameToFolderMapping(ICoreWebView2_3* p, LPCWSTR hostName, LPCWSTR folderPath,
                                                            COREWEBVIEW2_HOST_RESOURCE_ACCESS_KIND accessKind) {
  journal("SetVirtualHostNameToFolderMapping", {utf8(hostName), utf8(folderPath), std::to_string(accessKind)});
  if (closedNow(p)) return closedResult();
  if (const auto failure = mappingFailure()) return *failure;
  if (!hostName || !*hostName || !folderPath || !*folderPath) return E_INVALIDARG;
  self(p)->hostMappings[hostName] = folderPath;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE clearVirtualHostNameToFolderMapping(ICoreWebView2_3* p, LPCWSTR hostName) {
  journal("ClearVirtualHostNameToFolderMapping", {utf8(hostName)});
  if (closedNow(p)) return closedResult();
  if (!hostName) return E_INVALIDARG;
  self(p)->hostMappings.erase(hostName);
  return S_OK;
}

constexpr ICoreWebView2_3Vtbl kWebViewVtbl = {
    .QueryInterface = &queryInterface,
    .AddRef = &addRef,
    .Release = &release,
    .get_Settings = &getSettings,
    .get_Source = &getSource,
    .Navigate = &navigate,
    .NavigateToString = &navigateToString,
    STANDIN_OTHER_EVENT(NavigationStarting),
    STANDIN_OTHER_EVENT(ContentLoading),
    STANDIN_OTHER_EVENT(SourceChanged),
    STANDIN_OTHER_EVENT(HistoryChanged),
    STANDIN_OTHER_EVENT(NavigationCompleted),
    STANDIN_OTHER_EVENT(FrameNavigationStarting),
    STANDIN_OTHER_EVENT(FrameNavigationCompleted),
    STANDIN_OTHER_EVENT(ScriptDialogOpening),
    .add_PermissionRequested = &addPermissionRequested,
    .remove_PermissionRequested = &removePermissionRequested,
    .add_ProcessFailed = &addProcessFailed,
    .remove_ProcessFailed = &removeProcessFailed,
    .AddScriptToExecuteOnDocumentCreated = &addScriptToExecuteOnDocumentCreated,
    .RemoveScriptToExecuteOnDocumentCreated = &removeScriptToExecuteOnDocumentCreated,
    .ExecuteScript = &executeScript,
    .CapturePreview = &notImplemented<"CapturePreview">,
    .Reload = &journalOnly<"Reload">,
    .PostWebMessageAsJson = &journalText<"PostWebMessageAsJson">,
    .PostWebMessageAsString = &journalText<"PostWebMessageAsString">,
    .add_WebMessageReceived = &addWebMessageReceived,
    .remove_WebMessageReceived = &removeWebMessageReceived,
    .CallDevToolsProtocolMethod = &notImplemented<"CallDevToolsProtocolMethod">,
    .get_BrowserProcessId = &getBrowserProcessId,
    .get_CanGoBack = &answerFalse<"get_CanGoBack">,
    .get_CanGoForward = &answerFalse<"get_CanGoForward">,
    .GoBack = &journalOnly<"GoBack">,
    .GoForward = &journalOnly<"GoForward">,
    .GetDevToolsProtocolEventReceiver = &notImplemented<"GetDevToolsProtocolEventReceiver">,
    .Stop = &journalOnly<"Stop">,
    STANDIN_OTHER_EVENT(NewWindowRequested),
    STANDIN_OTHER_EVENT(DocumentTitleChanged),
    .get_DocumentTitle = &getDocumentTitle,
    .AddHostObjectToScript = &notImplemented<"AddHostObjectToScript">,
    .RemoveHostObjectFromScript = &notImplemented<"RemoveHostObjectFromScript">,
    .OpenDevToolsWindow = &journalOnly<"OpenDevToolsWindow">,
    STANDIN_OTHER_EVENT(ContainsFullScreenElementChanged),
    .get_ContainsFullScreenElement = &answerFalse<"get_ContainsFullScreenElement">,
    STANDIN_OTHER_EVENT(WebResourceRequested),
    .AddWebResourceRequestedFilter = &resourceFilter<"AddWebResourceRequestedFilter">,
    .RemoveWebResourceRequestedFilter = &resourceFilter<"RemoveWebResourceRequestedFilter">,
    STANDIN_OTHER_EVENT(WindowCloseRequested),
    STANDIN_OTHER_EVENT(WebResourceResponseReceived),
    .NavigateWithWebResourceRequest = &notImplemented<"NavigateWithWebResourceRequest">,
    STANDIN_OTHER_EVENT(DOMContentLoaded),
    .get_CookieManager = &notImplemented<"get_CookieManager">,
    .get_Environment = &getEnvironment,
    .TrySuspend = &notImplemented<"TrySuspend">,
    .Resume = &journalOnly<"Resume">,
    .get_IsSuspended = &answerFalse<"get_IsSuspended">,
    .SetVirtualHostNameToFolderMapping = &setVirtualHostNameToFolderMapping,
    .ClearVirtualHostNameToFolderMapping = &clearVirtualHostNameToFolderMapping,
};

WebView::WebView(std::shared_ptr<Dispatcher> d, ComRef<ICoreWebView2Environment> env)
    : ICoreWebView2_3{&kWebViewVtbl}, dispatcher(std::move(d)), environment(std::move(env)) {
  dispatcher->attach(this);
}

// Raising holds the web view, so a handler that releases the host's last
// reference does not pull it away mid-event.
ICoreWebView2* sender(const ComRef<ICoreWebView2_3>& webView) { return asBase<ICoreWebView2>(webView.get()); }

}  // namespace

ComRef<ICoreWebView2_3> newWebView(std::shared_ptr<Dispatcher> dispatcher,
                                   ComRef<ICoreWebView2Environment> environment) {
  return ComRef<ICoreWebView2_3>(new WebView(std::move(dispatcher), std::move(environment)));
}

void closeWebView(ICoreWebView2_3* webView) {
  auto* w = self(webView);
  if (w->closed) return;
  w->closed = true;
  w->dispatcher->detach(webView);
  w->webMessageReceived.clear();
  w->permissionRequested.clear();
  w->processFailed.clear();
  w->otherEvents.clear();
}

bool webViewClosed(ICoreWebView2_3* webView) { return self(webView)->closed; }

void raiseWebMessage(ICoreWebView2_3* webView, const std::wstring& source, const std::wstring& message, bool isString) {
  const auto keep = ComRef<ICoreWebView2_3>::share(webView);
  auto* w = self(webView);
  // The page's messages only get through while the host lets them.
  if (w->settings && !settingOn(w->settings.get(), "IsWebMessageEnabled")) return;
  const auto args = newWebMessageArgs(source, message, isString);
  for (const auto& handler : w->webMessageReceived.snapshot())
    handler.get()->lpVtbl->Invoke(handler.get(), sender(keep), args.get());
}

void raisePermissionRequest(ICoreWebView2_3* webView, const std::wstring& uri, INT32 kind) {
  const auto keep = ComRef<ICoreWebView2_3>::share(webView);
  const auto args = newPermissionArgs(uri, kind);
  for (const auto& handler : self(webView)->permissionRequested.snapshot())
    handler.get()->lpVtbl->Invoke(handler.get(), sender(keep), args.get());
  handlersDone(args.get());
}

void raiseProcessFailed(ICoreWebView2_3* webView, COREWEBVIEW2_PROCESS_FAILED_KIND kind) {
  const auto keep = ComRef<ICoreWebView2_3>::share(webView);
  // Taken before closing, which lets go of the handlers.
  const auto handlers = self(webView)->processFailed.snapshot();
  if (kind == COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED) closeWebView(webView);
  const auto args = newProcessFailedArgs(kind);
  for (const auto& handler : handlers) handler.get()->lpVtbl->Invoke(handler.get(), sender(keep), args.get());
  journal("ProcessFailed", {std::to_string(kind)});
}

}  // namespace tovira::standin
