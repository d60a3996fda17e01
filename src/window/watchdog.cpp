#include "window/watchdog.h"

namespace tovira {

bool watchdogTick(bool webViewPresent, MonoClock::time_point now, MonoClock::time_point& lastHeartbeat,
                  MonoClock::duration limit) {
  if (!webViewPresent) return false;
  if (now - lastHeartbeat <= limit) return false;
  lastHeartbeat = now;
  return true;
}

}  // namespace tovira
