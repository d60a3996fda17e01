// Creating the WebView2 environment, through Microsoft's loader when one is
// there and straight through the installed runtime's own DLL otherwise. The
// result always arrives through handler->Invoke on the calling thread, which
// must be in a single-threaded apartment and pump its messages; it may come
// before or after the call returns.
#pragma once

#include <windows.h>

#include <string>

#include "webview/webview2_abi_win.h"

namespace tovira {

// Returns the creation call's own result: a failure means the handler will
// not be called. Fails with HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) when there
// is neither a loader nor an installed runtime.
// options, when given, is handed to the runtime as is.
HRESULT createEnvironment(const std::wstring& userDataFolder,
                          ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler,
                          ICoreWebView2EnvironmentOptions* options = nullptr);

// The two ways createEnvironment takes, each on its own for the tests.
// `loader` is a loaded WebView2Loader.dll; `runtimeFolder` is a versioned
// runtime folder holding EBWebView\<arch>\EmbeddedBrowserWebView.dll.
HRESULT createEnvironmentThroughLoader(HMODULE loader, const std::wstring& userDataFolder,
                                       ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler,
                                       ICoreWebView2EnvironmentOptions* options = nullptr);
HRESULT createEnvironmentFromRuntime(const std::wstring& runtimeFolder, const std::wstring& userDataFolder,
                                     ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler,
                                     ICoreWebView2EnvironmentOptions* options = nullptr);

}  // namespace tovira
