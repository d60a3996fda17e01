// The shortcuts are made by PowerShell through the WScript.Shell object: it
// knows where the user's Desktop and Programs folders are and how to write a
// .lnk file, and needs nothing of ours but the script.
#include "sys/process_win.h"
#include "install/self_install_win.h"
#include "install/shortcut_script.h"
#include "sys/log.h"

namespace tovira {

void makeShortcuts(const std::string& exePath) {
  const MaybeError e = runHidden("powershell.exe", {"-NoProfile", "-NonInteractive", "-ExecutionPolicy", "Bypass",
                                                    "-Command", shortcutScript(exePath)});
  if (e) logf("shortcuts: %v", *e);
}

}  // namespace tovira
