#include "window/registry_win.h"

#include <windows.h>

#include "sys/handle_win.h"
#include "sys/winapi_win.h"
#include "window/registry.h"

namespace tovira {
namespace {

constexpr wchar_t kProgramKey[] = L"Software\\Tovira";

}  // namespace

std::optional<uint32_t> regGetDWORD(const std::string& name) {
  HKEY raw = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kProgramKey, 0, KEY_QUERY_VALUE, &raw) != ERROR_SUCCESS) return std::nullopt;
  UniqueKey key(raw);
  // Room for the largest value that can count; anything bigger is no DWORD.
  char data[8] = {};
  DWORD type = 0, size = sizeof data;
  if (RegQueryValueExW(key.get(), wide(name).c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data), &size) !=
      ERROR_SUCCESS)
    return std::nullopt;
  return dwordFromRegistryValue(type, std::string_view(data, size));
}

void regSetDWORD(const std::string& name, uint32_t value) {
  HKEY raw = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, kProgramKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr,
                      &raw, nullptr) != ERROR_SUCCESS)
    return;
  UniqueKey key(raw);
  const DWORD data = value;
  RegSetValueExW(key.get(), wide(name).c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data), sizeof data);
}

}  // namespace tovira
