#include "webview/environment_win.h"

#include "sys/dll_win.h"
#include "webview/loader_win.h"

namespace tovira {
namespace {

using EnvironmentCompleted = ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler;

// The runtime keeps one DLL per processor under its versioned folder; the
// program is built for x86-64 only.
constexpr wchar_t kRuntimeDllBelowFolder[] = L"\\EBWebView\\x64\\EmbeddedBrowserWebView.dll";

// 0 asks for an installed (evergreen) runtime, 1 would be a fixed-version copy.
constexpr int kRuntimeTypeInstalled = 0;

// An empty folder lets the runtime choose its default.
PCWSTR folderOrNull(const std::wstring& folder) { return folder.empty() ? nullptr : folder.c_str(); }

HRESULT lastErrorResult() {
  const DWORD code = GetLastError();
  return code ? HRESULT_FROM_WIN32(code) : E_FAIL;
}

}  // namespace

HRESULT createEnvironmentThroughLoader(HMODULE loader, const std::wstring& userDataFolder,
                                       EnvironmentCompleted* handler, ICoreWebView2EnvironmentOptions* options) {
  if (!loader || !handler) return E_INVALIDARG;
  const auto create =
      exported<CreateCoreWebView2EnvironmentWithOptionsFn>(loader, "CreateCoreWebView2EnvironmentWithOptions");
  if (!create) return HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND);
  // Our own reference across the call: a runtime that completes inside the
  // call may drop its reference before returning, and the caller may hold
  // none of its own.
  const auto keep = ComRef<EnvironmentCompleted>::share(handler);
  return create(nullptr, folderOrNull(userDataFolder), options, handler);
}

HRESULT createEnvironmentFromRuntime(const std::wstring& runtimeFolder, const std::wstring& userDataFolder,
                                     EnvironmentCompleted* handler, ICoreWebView2EnvironmentOptions* options) {
  if (runtimeFolder.empty() || !handler) return E_INVALIDARG;
  const std::wstring dll = runtimeFolder + kRuntimeDllBelowFolder;
  // Its dependencies from its own folder and System32, never from the working
  // folder. Never freed: the environment and everything it hands out live in
  // this DLL until the process ends, and the loaders that free it disagree on
  // when that is safe.
  const HMODULE runtime =
      LoadLibraryExW(dll.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (!runtime) return lastErrorResult();
  const auto create =
      exported<CreateWebViewEnvironmentWithOptionsInternalFn>(runtime, "CreateWebViewEnvironmentWithOptionsInternal");
  if (!create) return HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND);
  const auto keep = ComRef<EnvironmentCompleted>::share(handler);
  // true: join a runtime already running for this user-data folder, as the
  // public creation function does.
  return create(true, kRuntimeTypeInstalled, folderOrNull(userDataFolder), reinterpret_cast<IUnknown*>(options),
                handler);
}

HRESULT createEnvironment(const std::wstring& userDataFolder, EnvironmentCompleted* handler,
                          ICoreWebView2EnvironmentOptions* options) {
  if (!handler) return E_INVALIDARG;
  // A loader without the creation export is as good as none.
  const HMODULE loader = loaderDll();
  if (loader && GetProcAddress(loader, "CreateCoreWebView2EnvironmentWithOptions"))
    return createEnvironmentThroughLoader(loader, userDataFolder, handler, options);
  const auto runtime = findInstalledRuntime();
  if (!runtime) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  return createEnvironmentFromRuntime(runtime->folder, userDataFolder, handler, options);
}

}  // namespace tovira
