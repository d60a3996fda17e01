// The web view runtime installer: waits for the Internet, fetches Microsoft's
// WebView2 bootstrapper, runs it, waits for the runtime to report itself and
// then starts the program afresh. The loop is written here over steps passed
// in, so every path is walked in tests without a network, a process or a
// single real sleep; runtime_installer_win.cpp supplies the real steps.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "sys/error.h"

namespace tovira {

// What the user reads under the product name at each stage.
extern const char kStatusOffline[];
extern const char kStatusDownloading[];
extern const char kStatusDownloadFailed[];
extern const char kStatusInstalling[];
extern const char kStatusIncomplete[];
extern const char kStatusFinished[];
extern const char kStatusUnusable[];

// The bootstrapper's file name in the temporary folder and its arguments.
inline constexpr char kBootstrapperName[] = "MicrosoftEdgeWebview2Setup.exe";
inline constexpr char kBootstrapperArgs[] = "/silent /install";

// The permanent link to the Evergreen bootstrapper and the probe's target,
// both on the host of the link redirector.
std::string bootstrapperUrl(std::string_view redirectorHost);
std::string probeUrl(std::string_view redirectorHost);

struct InstallerPauses {
  std::chrono::milliseconds offline{5000};
  std::chrono::milliseconds failedDownload{10000};
  std::chrono::milliseconds betweenQueries{2000};
  std::chrono::milliseconds incomplete{15000};
  std::chrono::milliseconds beforeRelaunch{1000};
  // Between two looks for a usable runtime while only an unusable one is there.
  std::chrono::milliseconds unusable{60000};
  int queries = 30;
};

// Everything the loop does to the world.
struct InstallerSteps {
  std::function<bool()> runtimePresent;
  std::function<bool()> online;
  // A runtime installed but of no use on this machine (one for another
  // processor only): what it is, for the log; empty when there is none. The
  // bootstrapper would only find it installed and change nothing, so it is
  // reported once and not downloaded again. Unset: never asked.
  std::function<std::string()> unusableRuntime;
  // Fetches the bootstrapper and accepts it only with a trusted signature;
  // either failure is a failed download.
  std::function<MaybeError()> fetchBootstrapper;
  std::function<MaybeError()> runBootstrapper;
  std::function<void(const std::string& text)> showStatus;
  std::function<void(std::chrono::milliseconds)> sleep;
  std::function<void(const std::string& line)> log;
  // The relaunch, in this order: the single-instance guard is given up so
  // the new copy cannot be turned away by this one, the new copy is started
  // (whether it started is not waited for or reported), and this process
  // ends with exit code 0; endProcess returns only in tests.
  std::function<void()> releaseGuard;
  std::function<void()> startNewCopy;
  std::function<void()> endProcess;
};

// The bootstrapper as fetchBootstrapper wants it: downloaded, then accepted
// only when check finds its signer trusted. A refused file is a failed
// download and is never run.
MaybeError fetchTrusted(const std::function<MaybeError()>& download, const std::function<MaybeError()>& check);

enum class InstallerState { Check, Offline, Download, Install, Wait, Incomplete, Unusable, StillUnusable, Finish, Done };

// Runs one state and names the next; Finish leads to Done once endProcess()
// has returned (which the real one never does).
InstallerState installerStep(InstallerState state, const InstallerSteps& steps, const InstallerPauses& pauses);

// From Check until Done.
void runInstallerLoop(const InstallerSteps& steps, const InstallerPauses& pauses);

}  // namespace tovira
