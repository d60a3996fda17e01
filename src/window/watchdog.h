// The page watchdog's decision, apart from the timer that drives it, so it is
// tested with a clock of the test's own.
#pragma once

#include <chrono>

namespace tovira {

using MonoClock = std::chrono::steady_clock;

// The window's only timer. Its period and the silence limit are settings
// (120 s of silence, checked every 30 s; shorter in the test build).
inline constexpr unsigned kWatchdogTimerId = 1;

// One timer tick. A live page sends a heartbeat every 20 s; only silence
// longer than limit counts as lost. Returns true when the page must be
// reloaded, and then restarts the count from now, so the next reload is at
// least a full limit away, heartbeat or not.
bool watchdogTick(bool webViewPresent, MonoClock::time_point now, MonoClock::time_point& lastHeartbeat,
                  MonoClock::duration limit);

}  // namespace tovira
