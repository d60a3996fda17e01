#include "sys/winapi_win.h"

#include "sys/utf.h"

namespace tovira {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows text is UTF-16");

std::wstring wide(std::string_view utf8) {
  const std::u16string u = utf8ToUtf16(utf8);
  return std::wstring(u.begin(), u.end());
}

std::string narrow(std::wstring_view utf16) {
  return utf16ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(utf16.data()), utf16.size()));
}

namespace {

std::wstring systemMessage(DWORD code, DWORD language) {
  wchar_t* buffer = nullptr;
  const DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
  const DWORD n = FormatMessageW(flags, nullptr, code, language, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring text = (n && buffer) ? std::wstring(buffer, n) : std::wstring();
  if (buffer) LocalFree(buffer);
  return text;
}

}  // namespace

std::string sysErrorText(DWORD code) {
  constexpr DWORD kUsEnglish = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);
  std::wstring text = systemMessage(code, kUsEnglish);
  if (text.empty()) text = systemMessage(code, 0);
  while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n')) text.pop_back();
  if (text.empty()) return "winapi error #" + std::to_string(code);
  return narrow(text);
}

Error winError(DWORD code, std::string op, std::string path) {
  return Error{std::move(op), std::move(path), code, sysErrorText(code)};
}

std::string environmentVariable(const char* name) {
  const std::wstring wname = wide(name);
  const DWORD n = GetEnvironmentVariableW(wname.c_str(), nullptr, 0);
  if (n == 0) return {};
  std::wstring value(n, L'\0');
  const DWORD got = GetEnvironmentVariableW(wname.c_str(), value.data(), n);
  value.resize(got < n ? got : 0);
  return narrow(value);
}

}  // namespace tovira
