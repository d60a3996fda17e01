// Starting programs: an operating-system console tool run quietly and waited
// for, and a copy of this program handed the screen and not waited for.
#pragma once

#include <string>
#include <vector>

#include "sys/error.h"
#include "sys/handle_win.h"

namespace tovira {

// Runs tool (a file name such as "taskkill.exe") found in the folders of the
// PATH environment variable, never in the current folder, with args quoted
// so the tool reads them back unchanged. No window or console shows, and its
// standard streams are the null device. Waits for it to end; the error is
// set when it cannot be found or started, or ends with a non-zero exit code
// ("exit status N").
MaybeError runHidden(const std::string& tool, const std::vector<std::string>& args);

// Starts exePath without arguments in workingDir (the system's choice when
// empty), not waited for; the error is set when it could not be started,
// among others when either path is longer than the system takes.
MaybeError startProgram(const std::string& exePath, const std::string& workingDir);

// The same with arguments, each quoted so that the program reads it back
// unchanged.
MaybeError startProgramWith(const std::string& exePath, const std::vector<std::string>& args,
                            const std::string& workingDir);

// startProgram, handing back the started process and its id: its owner can
// wait for it and read how it ended even when it ends at once.
MaybeError startWatchedProgram(const std::string& exePath, const std::string& workingDir, UniqueHandle& process,
                               unsigned long& processId);

// This executable's own full path; empty when the system will not say.
std::string ownPath();

}  // namespace tovira
