#include "control_folder.h"

#include <algorithm>
#include <cstdlib>
#include <cwctype>
#include <optional>
#include <string>
#include <vector>

#include "knobs.h"
#include "objects.h"

namespace tovira::standin {
namespace {

enum class ControlKind { StringMessage, JsonMessage, Permission, ProcessFailure };

std::optional<ControlKind> kindOf(const std::wstring& name) {
  const auto dot = name.rfind(L'.');
  if (dot == std::wstring::npos) return std::nullopt;
  std::wstring ext = name.substr(dot);
  for (auto& c : ext) c = static_cast<wchar_t>(towlower(c));
  if (ext == L".msg") return ControlKind::StringMessage;
  if (ext == L".json") return ControlKind::JsonMessage;
  if (ext == L".perm") return ControlKind::Permission;
  if (ext == L".fail") return ControlKind::ProcessFailure;
  return std::nullopt;
}

std::vector<std::wstring> controlFiles(const std::wstring& folder) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && kindOf(found.cFileName))
      names.push_back(found.cFileName);
  } while (FindNextFileW(search, &found));
  FindClose(search);
  std::sort(names.begin(), names.end());
  return names;
}

std::optional<std::string> readAll(const std::wstring& path) {
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  std::string bytes;
  char chunk[4096];
  DWORD got = 0;
  while (ReadFile(file, chunk, sizeof chunk, &got, nullptr) && got > 0) bytes.append(chunk, got);
  CloseHandle(file);
  return bytes;
}

// The first line without its line end, and what follows the first LF.
std::pair<std::string, std::string> splitFirstLine(const std::string& bytes) {
  const auto lf = bytes.find('\n');
  std::string first = bytes.substr(0, lf);
  if (!first.empty() && first.back() == '\r') first.pop_back();
  return {first, lf == std::string::npos ? std::string() : bytes.substr(lf + 1)};
}

INT32 permissionKind(const std::string& rest) {
  return static_cast<INT32>(std::strtol(splitFirstLine(rest).first.c_str(), nullptr, 10));
}

// A process failure's kind: one decimal number, nothing else but an optional
// line end. 0 to 9 are the runtime's kinds; a larger one plays a kind newer
// than the host knows.
std::optional<COREWEBVIEW2_PROCESS_FAILED_KIND> failureKind(const std::string& bytes) {
  std::string text = bytes;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  if (text.empty() || text.size() > 9) return std::nullopt;
  for (char c : text)
    if (c < '0' || c > '9') return std::nullopt;
  return static_cast<COREWEBVIEW2_PROCESS_FAILED_KIND>(std::stol(text));
}

void act(ICoreWebView2_3* target, const std::wstring& name, ControlKind kind, const std::string& bytes) {
  const auto [uri, rest] = splitFirstLine(bytes);
  switch (kind) {
    case ControlKind::StringMessage:
      raiseWebMessage(target, utf16(uri), utf16(rest), true);
      break;
    case ControlKind::JsonMessage:
      raiseWebMessage(target, utf16(uri), utf16(rest), false);
      break;
    case ControlKind::Permission:
      raisePermissionRequest(target, utf16(uri), permissionKind(rest));
      break;
    case ControlKind::ProcessFailure:
      if (const auto failed = failureKind(bytes))
        raiseProcessFailed(target, *failed);
      else
        journal("ControlFileRefused", {utf8(name), "not one decimal process failure kind"});
      break;
  }
}

}  // namespace

void takeControlFiles(ICoreWebView2_3* target) {
  const auto folder = envVar(L"TOVIRA_STANDIN_CONTROL");
  if (!folder || folder->empty()) return;
  for (const std::wstring& name : controlFiles(*folder)) {
    // A closed view takes nothing more; what is left waits for the next one.
    if (webViewClosed(target)) return;
    const std::wstring path = *folder + L"\\" + name;
    const auto bytes = readAll(path);
    if (!bytes) continue;
    act(target, name, *kindOf(name), *bytes);
    // Deleted after the handlers ran, so a test that sees the file gone knows
    // the event has been handled.
    DeleteFileW(path.c_str());
  }
}

}  // namespace tovira::standin
