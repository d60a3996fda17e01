// The logon entry: Windows runs the per-user Run key's command lines, without
// arguments, when the user signs in.
#include <windows.h>

#include "install/self_install_win.h"
#include "sys/log.h"
#include "sys/handle_win.h"
#include "sys/winapi_win.h"

namespace tovira {

std::string autostartPath() {
  HKEY raw = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Run", 0, KEY_QUERY_VALUE,
                    &raw) != ERROR_SUCCESS)
    return {};
  UniqueKey key(raw);
  wchar_t data[4096] = {};
  DWORD type = 0, size = sizeof data - sizeof(wchar_t);
  if (RegQueryValueExW(key.get(), L"Tovira", nullptr, &type, reinterpret_cast<BYTE*>(data), &size) != ERROR_SUCCESS ||
      type != REG_SZ)
    return {};
  std::wstring value(data, size / sizeof(wchar_t));
  while (!value.empty() && value.back() == L'\0') value.pop_back();
  if (value.size() >= 2 && value.front() == L'"' && value.back() == L'"') value = value.substr(1, value.size() - 2);
  return narrow(value);
}

void setAutostart(const std::string& exePath) {
  HKEY raw = nullptr;
  const LSTATUS rc = RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Run", 0,
                                     nullptr, 0, KEY_SET_VALUE, nullptr, &raw, nullptr);
  if (rc != ERROR_SUCCESS) {
    logf("run key: %v", winError(static_cast<DWORD>(rc)));
    return;
  }
  UniqueKey key(raw);
  // Quoted, so that a path with blanks is one program and not a program
  // with arguments.
  const std::wstring data = L"\"" + wide(exePath) + L"\"";
  RegSetValueExW(key.get(), L"Tovira", 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                 static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
}

}  // namespace tovira
