#include <windows.h>

#include "sys/clock.h"

namespace tovira {
namespace {

// FILETIME counts 100 ns steps from 1601-01-01; the page wants ms from 1970.
constexpr int64_t kUnixEpochIn100ns = 116444736000000000LL;

}  // namespace

int64_t wallMsNow() {
  FILETIME ft{};
  GetSystemTimePreciseAsFileTime(&ft);
  const int64_t since1601 = (static_cast<int64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  return (since1601 - kUnixEpochIn100ns) / 10000;
}

int64_t tickMsNow() { return static_cast<int64_t>(GetTickCount64()); }

LocalTime localNow() {
  SYSTEMTIME t{};
  GetLocalTime(&t);
  return {t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond};
}

}  // namespace tovira
