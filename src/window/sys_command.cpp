#include "window/sys_command.h"

namespace tovira {

bool refusesSysCommand(uintptr_t wParam, intptr_t lParam) {
  const uint32_t command = static_cast<uint32_t>(wParam & 0xFFF0);
  if (command == kScScreenSave) return true;
  if (command == kScMonitorPower) return lParam != kMonitorOn;
  return false;
}

}  // namespace tovira
