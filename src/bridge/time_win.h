// The time service on Windows: SNTP over Winsock UDP, the Date header over
// WinHTTP, the system's clocks, and the compiled-in source lists.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/time_sample.h"
#include "bridge/time_service.h"

namespace tovira {

// A connect allowance for resolution and connection together, then a read
// and write deadline for the exchange: a silent server costs 3 s, no more.
inline constexpr int64_t kNtpConnectLimitMs = 3000;
inline constexpr int64_t kNtpExchangeLimitMs = 3000;
// The whole of one HEAD request: resolution, connection, TLS, redirects and
// the response headers.
inline constexpr int64_t kHttpTimeRequestLimitMs = 6000;

// One SNTP exchange with "host" or "host:port" (port 123 when none is given).
TimeSample ntpQuery(std::string_view server);

// The Date header of the URLs in order, through one client: httpTime with
// its sources given, so tests can name their own servers.
TimeSample httpTimeFrom(const std::vector<std::string>& urls);
// The same over the compiled-in httpTimeSources.
TimeSample httpTime();

// The sources getTime asks: ntpQuery for each of ntpServers, then httpTimeFrom
// the URLs, with the system's clocks.
TimeSources timeSourcesFor(const std::vector<std::string>& ntpServers, const std::vector<std::string>& httpUrls);
// getTime over the compiled-in ntpServers and httpTimeSources. Blocking: run
// it in a background task only.
std::string getTime();

}  // namespace tovira
