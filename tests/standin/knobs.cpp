#include "knobs.h"

#include <cwchar>
#include <map>
#include <mutex>

#include "journal.h"

namespace tovira::standin {

std::optional<std::wstring> envVar(const wchar_t* name) {
  SetLastError(ERROR_SUCCESS);
  const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
  if (size == 0) {
    if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
    return std::wstring();
  }
  std::wstring value(size, L'\0');
  const DWORD len = GetEnvironmentVariableW(name, value.data(), size);
  value.resize(len < size ? len : 0);
  return value;
}

namespace {

// N of TOVIRA_STANDIN_FAIL_TIMES: unset or empty means no limit; anything but
// a decimal count is refused in the journal and means no limit too.
std::optional<unsigned long> failTimes(const std::optional<std::wstring>& value) {
  if (!value || value->empty()) return std::nullopt;
  wchar_t* end = nullptr;
  const unsigned long n = std::wcstoul(value->c_str(), &end, 10);
  if (*end != L'\0' || (*value)[0] < L'0' || (*value)[0] > L'9') {
    journal("KnobRefused", {"TOVIRA_STANDIN_FAIL_TIMES", utf8(*value), "not a decimal count"});
    return std::nullopt;
  }
  return n;
}

}  // namespace

bool failAt(std::wstring_view step) {
  const auto fail = envVar(L"TOVIRA_STANDIN_FAIL");
  const auto times = envVar(L"TOVIRA_STANDIN_FAIL_TIMES");
  // Creation may be asked for on more than one thread.
  static std::mutex lock;
  static std::optional<std::wstring> lastFail, lastTimes;
  static std::map<std::wstring, unsigned long, std::less<>> attempts;
  std::lock_guard<std::mutex> hold(lock);
  if (fail != lastFail || times != lastTimes) {
    attempts.clear();
    lastFail = fail;
    lastTimes = times;
  }
  if (!fail || *fail != step) return false;
  const auto limit = failTimes(times);
  if (!limit) return true;
  auto& made = attempts[std::wstring(step)];
  return ++made <= *limit;
}

bool knobOn(const wchar_t* name) {
  const auto v = envVar(name);
  return v && !v->empty() && *v != L"0";
}

std::wstring browserVersion() {
  const auto v = envVar(L"TOVIRA_STANDIN_VERSION");
  return v ? *v : std::wstring(L"" TOVIRA_STANDIN_DEFAULT_VERSION);
}

std::optional<HRESULT> mappingFailure() {
  const auto v = envVar(L"TOVIRA_STANDIN_MAPPING_FAIL");
  if (!v || v->empty()) return std::nullopt;
  wchar_t* end = nullptr;
  const long long n = std::wcstoll(v->c_str(), &end, 0);
  if (end == v->c_str() || *end != L'\0') return E_FAIL;
  return static_cast<HRESULT>(static_cast<unsigned long>(n));
}

}  // namespace tovira::standin
