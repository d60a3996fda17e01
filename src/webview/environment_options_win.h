// The options object handed to the runtime when the environment is created.
// The browser arguments travel in it as well as in the environment variable:
// an elevated process's environment variable is ignored by newer runtimes,
// and the call to prayer would then stay silent.
#pragma once

#include <string>

#include "webview/webview2_abi_win.h"

namespace tovira {

// The oldest runtime the host works with; the runtime refuses to start for
// an options object that asks for a newer one than it is.
inline constexpr wchar_t kTargetCompatibleBrowserVersion[] = L"86.0.616.0";

// A new options object with these browser arguments; the caller holds the
// first reference. It answers IUnknown and ICoreWebView2EnvironmentOptions,
// and no later options interface.
ComRef<ICoreWebView2EnvironmentOptions> makeEnvironmentOptions(const std::wstring& browserArguments);

}  // namespace tovira
