#include "window/watchdog.h"

namespace tovira {

bool watchdogTick(bool webViewPresent, MonoClock::time_point now, MonoClock::time_point& lastHeartbeat,
                  MonoClock::duration limit) {
  if (!webViewPresent) return false;
  if (now - lastHeartbeat <= limit) return false;
  lastHeartbeat = now;
  return true;
}

WatchdogRemedy WatchdogLadder::tick(bool webViewPresent, MonoClock::time_point now,
                                    MonoClock::time_point& lastHeartbeat, MonoClock::duration limit) {
  if (!watchdogTick(webViewPresent, now, lastHeartbeat, limit)) return WatchdogRemedy::None;
  switch (rung) {
    case 0:
      rung = 1;
      return WatchdogRemedy::Reload;
    case 1:
      rung = 2;
      return WatchdogRemedy::Recreate;
    default:
      return WatchdogRemedy::Restart;
  }
}

}  // namespace tovira
