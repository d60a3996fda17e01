// decoy WebView2Loader.dll: what a hostile download folder would hold. It
// exports nothing and does one thing when a process loads it: it writes
// "loaded by <the process's executable>" into decoy-loaded.txt beside
// itself, so a test sees whether the program loaded it.
#include <windows.h>

#include <string>

BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID) {
  if (reason != DLL_PROCESS_ATTACH) return TRUE;
  wchar_t own[MAX_PATH * 4] = {}, exe[MAX_PATH * 4] = {};
  GetModuleFileNameW(self, own, MAX_PATH * 4);
  GetModuleFileNameW(nullptr, exe, MAX_PATH * 4);
  std::wstring marker = own;
  marker = marker.substr(0, marker.find_last_of(L'\\') + 1) + L"decoy-loaded.txt";
  const std::wstring text = std::wstring(L"loaded by ") + exe;
  const HANDLE f = CreateFileW(marker.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f != INVALID_HANDLE_VALUE) {
    DWORD put = 0;
    WriteFile(f, text.data(), static_cast<DWORD>(text.size() * sizeof(wchar_t)), &put, nullptr);
    CloseHandle(f);
  }
  return TRUE;
}
