// Which system commands the window turns down: a wall screen must never go
// dark while the program runs.
#pragma once

#include <cstdint>

namespace tovira {

inline constexpr uint32_t kScScreenSave = 0xF140;    // SC_SCREENSAVE
inline constexpr uint32_t kScMonitorPower = 0xF170;  // SC_MONITORPOWER
inline constexpr intptr_t kMonitorOn = -1;           // its lParam: the display powers on

// True when WM_SYSCOMMAND with these parameters is answered without the
// system's default action. The low four bits of wParam are the system's own.
// Keeping the system awake does not stop a screen saver, so it is refused
// here; so is any lowering of the display's power, which is meant to stay on.
bool refusesSysCommand(uintptr_t wParam, intptr_t lParam);

}  // namespace tovira
