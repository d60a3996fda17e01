// The exported entry points. One source set serves both DLLs; each DLL's
// .def file decides which of these it exports.
#include <type_traits>

#include "knobs.h"
#include "objects.h"

namespace tovira::standin {
namespace {

using EnvironmentCompleted = ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler;

// Like the runtime: creation needs a single-threaded apartment on the calling thread.
HRESULT apartmentResult() {
  APTTYPE type;
  APTTYPEQUALIFIER qualifier;
  if (FAILED(CoGetApartmentType(&type, &qualifier))) return CO_E_NOTINITIALIZED;
  if (type == APTTYPE_MTA) return qualifier == APTTYPEQUALIFIER_IMPLICIT_MTA ? CO_E_NOTINITIALIZED : RPC_E_CHANGED_MODE;
  return S_OK;
}

void journalBrowserArguments() {
  if (const auto args = envVar(L"WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS"))
    journal("BrowserArguments", {utf8(*args)});
  else
    journal("BrowserArguments");
}

// What the host's options object says, read the way the runtime reads it:
// through its own interface, each text a copy the reader frees. Also whether
// it refuses a later options interface it does not implement.
void journalOptions(IUnknown* options) {
  if (!options) return;
  ComRef<ICoreWebView2EnvironmentOptions> o;
  if (FAILED(options->QueryInterface(IID_ICoreWebView2EnvironmentOptions, o.putVoid())) || !o) {
    journal("EnvironmentOptions", {"no ICoreWebView2EnvironmentOptions"});
    return;
  }
  auto text = [&o](HRESULT(STDMETHODCALLTYPE * get)(ICoreWebView2EnvironmentOptions*, LPWSTR*)) {
    LPWSTR value = nullptr;
    const HRESULT hr = get(o.get(), &value);
    std::string out = FAILED(hr) ? "error" : utf8(value ? value : L"");
    CoTaskMemFree(value);
    return out;
  };
  const auto* v = o.get()->lpVtbl;
  BOOL sso = TRUE;
  v->get_AllowSingleSignOnUsingOSPrimaryAccount(o.get(), &sso);
  void* later = nullptr;
  const HRESULT hr = options->QueryInterface(IID_ICoreWebView2EnvironmentOptions2, &later);
  if (later) static_cast<IUnknown*>(later)->Release();
  journal("EnvironmentOptions", {text(v->get_AdditionalBrowserArguments), text(v->get_Language),
                                 text(v->get_TargetCompatibleBrowserVersion), sso ? "1" : "0",
                                 hr == E_NOINTERFACE ? "no Options2" : "Options2"});
}

HRESULT startEnvironment(PCWSTR userDataFolder, EnvironmentCompleted* handler) {
  journalBrowserArguments();
  if (!handler) return E_POINTER;
  if (const HRESULT apartment = apartmentResult(); FAILED(apartment)) return apartment;
  if (failAt(L"create")) return E_FAIL;
  const auto dispatcher = Dispatcher::create();
  if (!dispatcher) return HRESULT_FROM_WIN32(GetLastError());
  const bool fail = failAt(L"env");
  auto completed = ComRef<EnvironmentCompleted>::share(handler);
  std::wstring folder = userDataFolder ? userDataFolder : L"";
  // Never inside this call: the host must be pumping messages to see it.
  dispatcher->post([dispatcher, completed, folder, fail] {
    if (fail) {
      completed.get()->lpVtbl->Invoke(completed.get(), E_FAIL, nullptr);
      return;
    }
    const auto environment = newEnvironment(dispatcher, folder);
    completed.get()->lpVtbl->Invoke(completed.get(), S_OK, environment.get());
  });
  return S_OK;
}

}  // namespace
}  // namespace tovira::standin

using namespace tovira::standin;
using tovira::ComRef;

extern "C" {

HRESULT STDAPICALLTYPE CreateCoreWebView2EnvironmentWithOptions(PCWSTR browserExecutableFolder, PCWSTR userDataFolder,
                                                                ICoreWebView2EnvironmentOptions* environmentOptions,
                                                                EnvironmentCompleted* environmentCreatedHandler) {
  journal("CreateEnvironment", {utf8(userDataFolder)});
  journal("EntryPoint", {"CreateCoreWebView2EnvironmentWithOptions", utf8(browserExecutableFolder),
                         environmentOptions ? "options" : "no options"});
  journalOptions(reinterpret_cast<IUnknown*>(environmentOptions));
  return startEnvironment(userDataFolder, environmentCreatedHandler);
}

HRESULT STDAPICALLTYPE CreateCoreWebView2Environment(EnvironmentCompleted* environmentCreatedHandler) {
  journal("CreateEnvironment", {""});
  journal("EntryPoint", {"CreateCoreWebView2Environment"});
  return startEnvironment(nullptr, environmentCreatedHandler);
}

HRESULT STDAPICALLTYPE CreateWebViewEnvironmentWithOptionsInternal(bool checkRunningInstance, int runtimeType,
                                                                   PCWSTR userDataFolder, IUnknown* environmentOptions,
                                                                   EnvironmentCompleted* environmentCreatedHandler) {
  journal("CreateEnvironment", {utf8(userDataFolder)});
  journal("EntryPoint", {"CreateWebViewEnvironmentWithOptionsInternal", checkRunningInstance ? "1" : "0",
                         std::to_string(runtimeType), environmentOptions ? "options" : "no options"});
  journalOptions(environmentOptions);
  // The runtime was seen asking the handler for its own interface on this
  // path; a handler that cannot answer is refused.
  ComRef<EnvironmentCompleted> handler;
  if (environmentCreatedHandler) {
    const HRESULT hr = tovira::comQuery(
        environmentCreatedHandler, IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, handler.putVoid());
    if (FAILED(hr)) return hr;
  }
  return startEnvironment(userDataFolder, handler.get());
}

HRESULT STDAPICALLTYPE GetAvailableCoreWebView2BrowserVersionString(PCWSTR browserExecutableFolder,
                                                                    LPWSTR* versionInfo) {
  journal("GetAvailableCoreWebView2BrowserVersionString", {utf8(browserExecutableFolder)});
  if (!versionInfo) return E_POINTER;
  *versionInfo = nullptr;
  const std::wstring version = browserVersion();
  if (version.empty()) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  return coTaskCopy(version, versionInfo);
}

HRESULT STDAPICALLTYPE DllCanUnloadNow() { return liveObjects() == 0 ? S_OK : S_FALSE; }

}  // extern "C"

// The exports have exactly the types the host looks them up as.
static_assert(
    std::is_same_v<decltype(&CreateCoreWebView2EnvironmentWithOptions), CreateCoreWebView2EnvironmentWithOptionsFn>);
static_assert(std::is_same_v<decltype(&CreateCoreWebView2Environment), CreateCoreWebView2EnvironmentFn>);
static_assert(std::is_same_v<decltype(&CreateWebViewEnvironmentWithOptionsInternal),
                             CreateWebViewEnvironmentWithOptionsInternalFn>);
static_assert(std::is_same_v<decltype(&GetAvailableCoreWebView2BrowserVersionString),
                             GetAvailableCoreWebView2BrowserVersionStringFn>);
static_assert(std::is_same_v<decltype(&DllCanUnloadNow), DllCanUnloadNowFn>);
