// The system's clocks, read the one way the program reads them.
#pragma once

#include <cstdint>

namespace tovira {

struct LocalTime {
  int year, month, day, hour, minute, second;
};

// Wall-clock milliseconds since 1970-01-01 00:00:00 UTC: what the page is given.
int64_t wallMsNow();
// Milliseconds since the system started (GetTickCount64): never set back.
int64_t tickMsNow();
// The local civil time, for the log's stamp.
LocalTime localNow();

}  // namespace tovira
