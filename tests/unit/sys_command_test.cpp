#include "window/sys_command.h"

#include <gtest/gtest.h>

namespace tovira {
namespace {

TEST(SysCommand, TheScreenSaverAndAnyDarkerDisplayAreRefusedEverythingElsePasses) {
  struct Case {
    uintptr_t wParam;
    intptr_t lParam;
    bool refused;
  } cases[] = {
      {0xF140, 0, true},   // SC_SCREENSAVE
      {0xF141, 0, true},   // the low four bits are the system's
      {0xF14F, 5, true},
      {0xF170, 1, true},   // SC_MONITORPOWER: low power
      {0xF170, 2, true},   // off
      {0xF173, 2, true},
      {0xF170, -1, false},  // powering on is welcome
      {0xF020, 0, false},  // SC_MINIMIZE
      {0xF060, 0, false},  // SC_CLOSE: Alt+F4 still ends the program
      {0xF120, 0, false},  // SC_RESTORE
      {0xF100, 0, false},  // SC_KEYMENU
      {0xF130, 0, false},
      {0xF150, 0, false},
      {0xF160, 0, false},
      {0xF180, 0, false},
      {0, 0, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(refusesSysCommand(c.wParam, c.lParam), c.refused) << std::hex << c.wParam << " " << c.lParam;
}

}  // namespace
}  // namespace tovira
