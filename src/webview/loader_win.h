// Finding the WebView2 runtime: through Microsoft's WebView2Loader.dll when
// one stands beside the installed executable (or in System32), otherwise
// through our own search of the installed Evergreen runtime.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace tovira {

// WebView2Loader.dll from System32, or from the executable's folder when the
// executable is the installed copy in its full-path install folder; never
// from the working folder, nor from beside a copy that runs elsewhere (a
// download folder holds whatever the browser put there). Loaded once and
// kept. Null when there is none.
HMODULE loaderDll();

// Start-up says, once and before the first runtime call, whether this process
// is the installed copy in its full-path install folder (sys/paths.h
// isInstalledCopy); until then, and for every other copy, System32 only.
void allowLoaderBesideExecutable(bool installedCopy);

struct InstalledRuntime {
  std::wstring folder;  // the versioned runtime folder; its DLL is under EBWebView\x64
  std::string version;  // the version text as the version query reports it
};

// The Edge updater's record of an installed runtime whose DLL exists:
// machine-wide first, then per user, channel by channel from stable to
// canary. Read again at every call, since an update moves the folder.
std::optional<InstalledRuntime> findInstalledRuntime();

// A runtime the Edge updater records but whose x64 DLL is missing: one for
// another processor only (x86 on 64-bit Windows, ARM64 without its x64
// part), which this x64 program cannot load. Its version and folder, for the
// log; empty when there is none.
std::string unusableRuntime();

// The installed runtime's version text; empty when there is none or the query
// fails. Callable from any thread.
std::string runtimeVersion();

}  // namespace tovira
