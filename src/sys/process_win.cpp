#include "sys/process_win.h"

#include <windows.h>

#include <memory>

#include "sys/command_line.h"
#include "sys/handle_win.h"
#include "sys/winapi_win.h"

namespace tovira {
namespace {

// The tool's full path, looked for only in the fully qualified folders of
// PATH: the program may run from a download folder, and a tool of the same
// name planted there must never be the one that runs.
MaybeError findTool(const std::string& tool, std::wstring& found) {
  std::wstring searchPath;
  for (const std::string& folder : toolFolders(environmentVariable("PATH"))) {
    if (!searchPath.empty()) searchPath += L';';
    searchPath += wide(folder);
  }
  if (searchPath.empty()) return winError(ERROR_FILE_NOT_FOUND, "find", tool);
  const std::wstring name = wide(tool);
  std::wstring buf(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = SearchPathW(searchPath.c_str(), name.c_str(), nullptr, static_cast<DWORD>(buf.size()),
                                buf.data(), nullptr);
    if (n == 0) return winError(GetLastError(), "find", tool);
    if (n < buf.size()) {
      buf.resize(n);
      found = std::move(buf);
      return std::nullopt;
    }
    buf.resize(n);
  }
}

// The null device, inheritable, to stand for all three standard streams.
UniqueHandle openNul() {
  SECURITY_ATTRIBUTES sa{};
  sa.nLength = sizeof sa;
  sa.bInheritHandle = TRUE;
  return UniqueHandle(CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa,
                                  OPEN_EXISTING, 0, nullptr));
}

struct AttributeListDeleter {
  void operator()(LPPROC_THREAD_ATTRIBUTE_LIST list) const {
    DeleteProcThreadAttributeList(list);
    delete[] reinterpret_cast<char*>(list);
  }
};
using AttributeList = std::unique_ptr<std::remove_pointer_t<LPPROC_THREAD_ATTRIBUTE_LIST>, AttributeListDeleter>;

// Limits what the tool inherits to the null device: no other handle of this
// process leaks into it.
AttributeList inheritOnly(HANDLE* handle) {
  SIZE_T size = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
  auto* raw = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(new char[size]);
  if (!InitializeProcThreadAttributeList(raw, 1, 0, &size)) {
    delete[] reinterpret_cast<char*>(raw);
    return nullptr;
  }
  AttributeList list(raw);
  if (!UpdateProcThreadAttribute(list.get(), 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handle, sizeof(HANDLE), nullptr,
                                 nullptr))
    return nullptr;
  return list;
}

}  // namespace

MaybeError runHidden(const std::string& tool, const std::vector<std::string>& args) {
  std::wstring path;
  if (MaybeError e = findTool(tool, path)) return e;

  UniqueHandle nul = openNul();
  if (!nul) return winError(GetLastError(), "open", "NUL");
  HANDLE inherited = nul.get();
  AttributeList attributes = inheritOnly(&inherited);
  if (!attributes) return winError(GetLastError(), "start", narrow(path));

  STARTUPINFOEXW si{};
  si.StartupInfo.cb = sizeof si;
  si.StartupInfo.dwFlags = STARTF_USESHOWWINDOW | STARTF_USESTDHANDLES;
  si.StartupInfo.wShowWindow = SW_HIDE;
  si.StartupInfo.hStdInput = si.StartupInfo.hStdOutput = si.StartupInfo.hStdError = nul.get();
  si.lpAttributeList = attributes.get();

  std::wstring line = wide(commandLine(narrow(path), args));
  UniqueProcess started;
  if (!CreateProcessW(path.c_str(), line.data(), nullptr, nullptr, TRUE,
                      CREATE_NO_WINDOW | EXTENDED_STARTUPINFO_PRESENT, nullptr, nullptr, &si.StartupInfo,
                      started.put()))
    return winError(GetLastError(), "start", narrow(path));

  WaitForSingleObject(started.process(), INFINITE);
  DWORD code = 0;
  if (!GetExitCodeProcess(started.process(), &code)) return winError(GetLastError(), "wait", narrow(path));
  if (code != 0) return makeError("exit status " + std::to_string(code));
  return std::nullopt;
}

namespace {

MaybeError create(const std::string& exePath, const std::vector<std::string>& args, const std::string& workingDir,
                  UniqueProcess& started) {
  const std::wstring exe = wide(exePath);
  const std::wstring dir = wide(workingDir);
  // CreateProcessW takes neither a program nor a working folder past the
  // path limit; Wine 8 even overruns its copy of such a folder and corrupts
  // the heap of the process that asked. Refused here, with the system's words.
  if (exe.size() >= MAX_PATH || dir.size() >= MAX_PATH - 1) return winError(ERROR_FILENAME_EXCED_RANGE, "start", exePath);
  // Quoted, so that a path with blanks is one program and not a program with
  // arguments.
  std::wstring line = L"\"" + exe + L"\"";
  for (const std::string& a : args) line += L" " + wide(quoteArg(a));
  STARTUPINFOW si{};
  si.cb = sizeof si;
  if (!CreateProcessW(exe.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      dir.empty() ? nullptr : dir.c_str(), &si, started.put()))
    return winError(GetLastError(), "start", exePath);
  return std::nullopt;
}

}  // namespace

MaybeError startProgram(const std::string& exePath, const std::string& workingDir) {
  return startProgramWith(exePath, {}, workingDir);
}

MaybeError startProgramWith(const std::string& exePath, const std::vector<std::string>& args,
                            const std::string& workingDir) {
  UniqueProcess started;
  return create(exePath, args, workingDir, started);
}

MaybeError startWatchedProgram(const std::string& exePath, const std::string& workingDir, UniqueHandle& process,
                               unsigned long& processId) {
  UniqueProcess started;
  if (MaybeError e = create(exePath, {}, workingDir, started)) return e;
  processId = started.processId();
  process.reset(started.releaseProcess());
  return std::nullopt;
}

std::string ownPath() {
  std::wstring buf(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) return {};
    if (n < buf.size()) return narrow(std::wstring_view(buf.data(), n));
    buf.resize(buf.size() * 2);  // cut short: the path is longer than the buffer
  }
}

}  // namespace tovira
