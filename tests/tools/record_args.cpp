// record-args: stands in for a console tool (powershell.exe, taskkill.exe)
// in the tests and writes down how it was started: its whole command line,
// the arguments the standard parser (CommandLineToArgvW) reads from it, the
// window it was asked to show and where its standard output goes. Appends
// one block to the file named by TOVIRA_RECORD_FILE and exits with the code
// in TOVIRA_RECORD_EXIT (0 without it). As taskkill.exe with
// TOVIRA_RECORD_KILL=1 it also does what taskkill would: ends every process
// of the image named after /IM, sparing the one named by a "PID ne N" filter
// (Wine's own taskkill knows no /FI). TOVIRA_RECORD_KILL_GAP_MS=N waits for
// each process to end and then N ms before the next, as a busy machine may:
// what the first one's end sets off has time to happen.
#include <windows.h>
#include <shellapi.h>
#include <tlhelp32.h>

#include <cstdlib>
#include <string>

namespace {

std::string utf8(const std::wstring& w) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
  std::string out(n, '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), out.data(), n, nullptr, nullptr);
  return out;
}

// One field a line: backslash, tab, line feed and carriage return escaped.
std::string escaped(const std::wstring& w) {
  std::string out;
  for (char c : utf8(w)) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  return out;
}

std::wstring env(const wchar_t* name) {
  wchar_t buf[32768];
  const DWORD n = GetEnvironmentVariableW(name, buf, 32768);
  return (n > 0 && n < 32768) ? std::wstring(buf, n) : std::wstring();
}

std::wstring baseName(const std::wstring& path) {
  const size_t sep = path.find_last_of(L"\\/");
  return sep == std::wstring::npos ? path : path.substr(sep + 1);
}

// taskkill /F /IM name /FI "PID ne N": every process of that image but N and this one.
void killAsTaskkill(int argc, LPWSTR* argv) {
  std::wstring image;
  DWORD spared = 0;
  for (int i = 1; i + 1 < argc; ++i) {
    if (_wcsicmp(argv[i], L"/IM") == 0) image = argv[i + 1];
    if (_wcsicmp(argv[i], L"/FI") == 0 && std::wstring(argv[i + 1]).rfind(L"PID ne ", 0) == 0)
      spared = std::wcstoul(argv[i + 1] + 7, nullptr, 10);
  }
  if (image.empty()) return;
  const DWORD gapMs = std::wcstoul(env(L"TOVIRA_RECORD_KILL_GAP_MS").c_str(), nullptr, 10);
  const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
    if (entry.th32ProcessID == spared || entry.th32ProcessID == GetCurrentProcessId()) continue;
    if (_wcsicmp(baseName(entry.szExeFile).c_str(), image.c_str()) != 0) continue;
    if (const HANDLE p = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, entry.th32ProcessID)) {
      TerminateProcess(p, 1);
      if (gapMs) {
        WaitForSingleObject(p, 10000);
        Sleep(gapMs);
      }
      CloseHandle(p);
    }
  }
  CloseHandle(snapshot);
}

}  // namespace

int wmain() {
  const std::wstring commandLine = GetCommandLineW();
  int argc = 0;
  LPWSTR* argv = CommandLineToArgvW(commandLine.c_str(), &argc);
  wchar_t self[32768] = {};
  GetModuleFileNameW(nullptr, self, 32768);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  GetStartupInfoW(&si);
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);

  std::string block = "tool=" + escaped(baseName(self)) + "\n";
  block += "cmdline=" + escaped(commandLine) + "\n";
  for (int i = 1; i < argc; ++i) block += "arg=" + escaped(argv[i]) + "\n";
  block += "flags=" + std::to_string(si.dwFlags) + "\n";
  block += "show=" + std::to_string(si.wShowWindow) + "\n";
  block += "console=" + std::to_string(GetConsoleWindow() != nullptr ? 1 : 0) + "\n";
  block += "stdout=" + std::to_string((out && out != INVALID_HANDLE_VALUE) ? GetFileType(out) : 0) + "\n";
  block += "end\n";
  if (env(L"TOVIRA_RECORD_KILL") == L"1" && _wcsicmp(baseName(self).c_str(), L"taskkill.exe") == 0)
    killAsTaskkill(argc, argv);
  LocalFree(argv);

  const std::wstring file = env(L"TOVIRA_RECORD_FILE");
  if (!file.empty()) {
    HANDLE f = CreateFileW(file.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f != INVALID_HANDLE_VALUE) {
      DWORD put = 0;
      WriteFile(f, block.data(), static_cast<DWORD>(block.size()), &put, nullptr);
      CloseHandle(f);
    }
  }
  const std::wstring code = env(L"TOVIRA_RECORD_EXIT");
  return code.empty() ? 0 : static_cast<int>(std::wcstoul(code.c_str(), nullptr, 10));
}
