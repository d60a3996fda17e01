// Self-installation: a copy started from anywhere but its install location
// copies itself to installDir\Tovira.exe, unpacks the web application,
// hands over to the installed copy and, once that has started, registers it
// for logon and makes its shortcuts. When it cannot be started this copy
// runs in place and names itself in the logon entry unless an entry for a
// program that exists is already there.
#pragma once

#include <string>

#include "sys/paths.h"

namespace tovira {

// False when this process runs from the install location (start-up goes
// on), and when the installed copy could not be started (this copy carries
// on in its place). True when it has installed and started the installed
// copy, when another copy started at the same moment did so with these very
// bytes, or when it has shown the box saying why it could not install: the
// process must end now. One copy installs at a time; the others wait.
bool installIfNeeded(const AppPaths& paths);

// Writes HKCU\...\CurrentVersion\Run "Tovira" as the quoted exePath, so a
// path with blanks starts whole at logon. A key that cannot be opened is
// logged as "run key: %v".
void setAutostart(const std::string& exePath);

// The program file the logon entry names (its quotes taken off); empty when
// there is no entry.
std::string autostartPath();

// Makes "Tovira.lnk" on the Desktop and in the Start-menu Programs folder
// through PowerShell; a failure is logged as "shortcuts: %v".
void makeShortcuts(const std::string& exePath);

}  // namespace tovira
