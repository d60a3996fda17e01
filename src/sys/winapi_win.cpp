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

// A message from the system's table, or from module's own when it is given.
std::wstring systemMessage(DWORD code, DWORD language, HMODULE module = nullptr) {
  wchar_t* buffer = nullptr;
  const DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS |
                      (module ? FORMAT_MESSAGE_FROM_HMODULE : FORMAT_MESSAGE_FROM_SYSTEM);
  const DWORD n = FormatMessageW(flags, module, code, language, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring text = (n && buffer) ? std::wstring(buffer, n) : std::wstring();
  if (buffer) LocalFree(buffer);
  return text;
}

// WinHTTP's errors (12001 to 12199) are not in the system's table but in
// winhttp.dll's own.
constexpr DWORD kWinHttpFirst = 12001;
constexpr DWORD kWinHttpLast = 12199;

HMODULE winHttpMessages() {
  // Loaded for its messages only: never run, never taken from outside System32.
  static const HMODULE module =
      LoadLibraryExW(L"winhttp.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32 | LOAD_LIBRARY_AS_DATAFILE);
  return module;
}

// The names of WinHTTP's errors, for a system whose winhttp.dll has no
// messages (Wine's): a name still says more in the log than a number.
const char* winHttpErrorName(DWORD code) {
  static constexpr struct {
    DWORD code;
    const char* name;
  } kNames[] = {
      {12001, "OUT_OF_HANDLES"},        {12002, "TIMEOUT"},
      {12004, "INTERNAL_ERROR"},        {12005, "INVALID_URL"},
      {12006, "UNRECOGNIZED_SCHEME"},   {12007, "NAME_NOT_RESOLVED"},
      {12009, "INVALID_OPTION"},        {12011, "OPTION_NOT_SETTABLE"},
      {12012, "SHUTDOWN"},              {12015, "LOGIN_FAILURE"},
      {12017, "OPERATION_CANCELLED"},   {12018, "INCORRECT_HANDLE_TYPE"},
      {12019, "INCORRECT_HANDLE_STATE"}, {12029, "CANNOT_CONNECT"},
      {12030, "CONNECTION_ERROR"},      {12032, "RESEND_REQUEST"},
      {12037, "SECURE_CERT_DATE_INVALID"}, {12038, "SECURE_CERT_CN_INVALID"},
      {12044, "CLIENT_AUTH_CERT_NEEDED"}, {12045, "SECURE_INVALID_CA"},
      {12057, "SECURE_CERT_REV_FAILED"}, {12150, "HEADER_NOT_FOUND"},
      {12152, "INVALID_SERVER_RESPONSE"}, {12153, "INVALID_HEADER"},
      {12154, "INVALID_QUERY_REQUEST"}, {12155, "HEADER_ALREADY_EXISTS"},
      {12156, "REDIRECT_FAILED"},       {12157, "SECURE_CHANNEL_ERROR"},
      {12169, "SECURE_INVALID_CERT"},   {12170, "SECURE_CERT_REVOKED"},
      {12172, "NOT_INITIALIZED"},       {12175, "SECURE_FAILURE"},
      {12179, "SECURE_CERT_WRONG_USAGE"}, {12180, "AUTODETECTION_FAILED"},
      {12181, "HEADER_COUNT_EXCEEDED"}, {12182, "HEADER_SIZE_OVERFLOW"},
      {12184, "RESPONSE_DRAIN_OVERFLOW"},
  };
  for (const auto& n : kNames)
    if (n.code == code) return n.name;
  return nullptr;
}

std::wstring messageFor(DWORD code, DWORD language) {
  if (code >= kWinHttpFirst && code <= kWinHttpLast)
    if (HMODULE module = winHttpMessages()) {
      // A data-file handle is flagged in its low bits; FormatMessage takes it as it is.
      if (std::wstring text = systemMessage(code, language, module); !text.empty()) return text;
    }
  return systemMessage(code, language);
}

}  // namespace

std::string sysErrorText(DWORD code) {
  constexpr DWORD kUsEnglish = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);
  std::wstring text = messageFor(code, kUsEnglish);
  if (text.empty()) text = messageFor(code, 0);
  while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ')) text.pop_back();
  if (!text.empty()) return narrow(text);
  if (const char* name = winHttpErrorName(code)) return "WinHTTP error " + std::to_string(code) + " (ERROR_WINHTTP_" + name + ")";
  return "winapi error #" + std::to_string(code);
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
