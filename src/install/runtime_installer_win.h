// The web view runtime installer's Windows side: the real steps of the loop
// in runtime_installer.h.
#pragma once

#include <functional>
#include <string>

#include "sys/error.h"

namespace tovira {

// True when the link redirector's root answers at all within 8 s.
bool online();

// Runs file with parameters through the shell and waits up to 15 minutes
// for it; the error is the shell's when it could not be started.
MaybeError shellRun(const std::string& file, const std::string& parameters);

// Puts a text under the product name on the status screen; any thread.
using StatusFn = std::function<void(const std::string& text)>;

// The loop; ends only by ending the process after starting a fresh copy of
// the executable in installDir.
void runtimeInstaller(std::string installDir, StatusFn showStatus);

// runtimeInstaller on a thread of its own.
void startRuntimeInstaller(std::string installDir, StatusFn showStatus);

}  // namespace tovira
