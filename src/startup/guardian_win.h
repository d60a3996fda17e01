// The guardian process and what the display process does for it: the
// installed copy runs a second, windowless copy of itself that starts the
// display process again when it crashes, is killed or hangs.
#pragma once

#include <string>

#include "sys/ending_win.h"  // announceEnding, for the display process
#include "sys/paths.h"

namespace tovira {

// True when this process is the guardian: the installed copy started with
// the guardian's argument. Any other copy starts as usual.
bool isGuardianProcess(bool installedCopy);

// The guardian's whole life: watches the display process until it ends on
// purpose. Returns the exit code. A second guardian of the session returns
// at once.
int runGuardian(const AppPaths& paths);

// Whether this display process is guarded: the installed copy is, other
// copies (a download folder, a test's loose copy) are not.
bool guarded(bool installedCopy);

// Display side, at start-up: a stale "ending on purpose" left by the copy
// before this one no longer holds, and a guardian is started when none runs.
void prepareGuardian(const std::string& exePath, const std::string& installDir);

// Display side, at each watchdog tick: a guardian that died is started again.
void keepGuardian(const std::string& exePath, const std::string& installDir);

}  // namespace tovira
