#include "webview/loader_win.h"

#include <atomic>

#include <objbase.h>

#include "sys/dll_win.h"
#include "sys/handle_win.h"
#include "sys/winapi_win.h"
#include "webview/runtime_search.h"

namespace tovira {
namespace {

std::atomic<bool> besideExecutableAllowed{false};

using GetVersionFn = HRESULT(STDAPICALLTYPE*)(PCWSTR browserFolder, LPWSTR* version);

// Both per-machine layouts are reached with one path: on 64-bit Windows the
// 32-bit view is the WOW6432Node copy where the updater writes.
std::optional<std::wstring> runtimeFolderFrom(HKEY hive, const char* clientGuid) {
  const std::wstring key = L"Software\\Microsoft\\EdgeUpdate\\ClientState\\" + wide(clientGuid);
  HKEY raw = nullptr;
  if (RegOpenKeyExW(hive, key.c_str(), 0, KEY_QUERY_VALUE | KEY_WOW64_32KEY, &raw) != ERROR_SUCCESS) return std::nullopt;
  UniqueKey k(raw);
  wchar_t folder[MAX_PATH * 2] = {};
  DWORD bytes = sizeof folder - sizeof(wchar_t);
  if (RegGetValueW(k.get(), nullptr, L"EBWebView", RRF_RT_REG_SZ, nullptr, folder, &bytes) != ERROR_SUCCESS)
    return std::nullopt;
  return std::wstring(folder);
}

bool fileExists(const std::wstring& path) {
  const DWORD a = GetFileAttributesW(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

std::string versionFromLoader(HMODULE loader) {
  auto query = exported<GetVersionFn>(loader, "GetAvailableCoreWebView2BrowserVersionString");
  if (!query) return {};
  LPWSTR version = nullptr;
  const HRESULT hr = query(nullptr, &version);
  std::string text = (SUCCEEDED(hr) && version) ? narrow(version) : std::string();
  CoTaskMemFree(version);
  return text;
}

}  // namespace

void allowLoaderBesideExecutable(bool installedCopy) { besideExecutableAllowed.store(installedCopy); }

HMODULE loaderDll() {
  static const HMODULE loader = [] {
    const DWORD where = besideExecutableAllowed.load() ? LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32
                                                       : LOAD_LIBRARY_SEARCH_SYSTEM32;
    return LoadLibraryExW(L"WebView2Loader.dll", nullptr, where);
  }();
  return loader;
}

std::optional<InstalledRuntime> findInstalledRuntime() {
  for (const RuntimeChannel& channel : kRuntimeChannels) {
    for (HKEY hive : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
      const auto folder = runtimeFolderFrom(hive, channel.clientGuid);
      if (!folder) continue;
      const auto version = versionFromRuntimeFolder(narrow(*folder));
      if (!version || !fileExists(*folder + L"\\EBWebView\\x64\\EmbeddedBrowserWebView.dll")) continue;
      return InstalledRuntime{*folder, runtimeVersionText(*version, channel)};
    }
  }
  return std::nullopt;
}

std::string unusableRuntime() {
  for (const RuntimeChannel& channel : kRuntimeChannels) {
    for (HKEY hive : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
      const auto folder = runtimeFolderFrom(hive, channel.clientGuid);
      if (!folder) continue;
      const auto version = versionFromRuntimeFolder(narrow(*folder));
      if (!version || fileExists(*folder + L"\\EBWebView\\x64\\EmbeddedBrowserWebView.dll")) continue;
      return runtimeVersionText(*version, channel) + " in " + narrow(*folder) + " has no x64 runtime";
    }
  }
  return {};
}

std::string runtimeVersion() {
  if (HMODULE loader = loaderDll()) return versionFromLoader(loader);
  const auto runtime = findInstalledRuntime();
  return runtime ? runtime->version : std::string();
}

}  // namespace tovira
