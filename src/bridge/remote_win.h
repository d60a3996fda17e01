// The remote source on Windows: the poller's fetch over the program's
// WinHTTP client, its signature check over CNG, the watch for network
// changes, and the fleet heartbeat's GET.
#pragma once

#include <string>

#include "bridge/remote_poll.h"

namespace tovira {

// A request's whole exchange, redirects one by one, may take this long.
inline constexpr int64_t kRemoteRequestLimitMs = 60000;

// One GET of request.url, redirects not followed, the body read only for a
// 200 and only up to request.maxBytes. Blocks; worker threads only.
RemoteResponse fetchRemote(const RemoteRequest& request);

// Calls changed each time the PC's network addresses change, on a thread of
// its own, for as long as the system reports them (Wine does not).
void watchNetworkChanges(std::function<void()> changed);

// One heartbeat GET: true for a 2xx answer. Blocks; worker threads only.
bool sendPing(const std::string& url);

}  // namespace tovira
