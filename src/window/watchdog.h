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

// What the watchdog does when a remedy did not bring the page back: each
// limit of further silence climbs one rung. A heartbeat puts the ladder back
// at the bottom.
enum class WatchdogRemedy {
  None,
  Reload,    // navigate to the start page again
  Recreate,  // a new environment, controller and view
  Restart,   // start the program afresh and end this copy
};

struct WatchdogLadder {
  int rung = 0;  // remedies tried since the last heartbeat
  void heartbeat() { rung = 0; }
  // One timer tick, as watchdogTick decides it, with the remedy for this rung.
  WatchdogRemedy tick(bool webViewPresent, MonoClock::time_point now, MonoClock::time_point& lastHeartbeat,
                      MonoClock::duration limit);
};

}  // namespace tovira
