// A new page proves itself. After an update is installed the host watches
// for its heartbeats: a page that stays silent for the watchdog's whole
// limit after its load, or that drives the watchdog to its second rung
// within its first hour, is rolled back to the page it replaced (".bak"),
// and when that one fails too, to the page the executable carries. The
// failed build is remembered beside the page so that no update brings it
// back; only a higher build is installed again. The trial survives a
// restart of the program in a small file beside the page.
//
// Also here: the restart rung restarts the program at most once for the same
// page while that page never beats, so a page that is dead everywhere costs
// one restart, not one every few minutes for ever.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "sys/error.h"
#include "sys/files.h"
#include "window/watchdog.h"

namespace tovira {

// How long a new page is on trial once it has beaten.
inline constexpr MonoClock::duration kPageTrialWindow = std::chrono::hours(1);

// What is on trial: the update itself, or the page it replaced after the
// update failed. None: the page on screen has proved itself (or is the
// carried page, which needs no trial).
enum class TrialStage { None = 0, Update = 1, Previous = 2 };

struct TrialRecord {
  TrialStage stage = TrialStage::None;
  int64_t build = 0;  // the build on trial
};

// The files beside the page: "index.html.trial" (the record above as
// "stage build"), "index.html.refused" (the highest build rolled back, in
// decimal) and "index.html.restarted" (the build whose silence last
// restarted the program). Each is written through a ".tmp" name and a rename.
TrialRecord readTrial(const std::string& appDir, const FileOps& files = systemFileOps());
MaybeError writeTrial(const std::string& appDir, const TrialRecord& record, const FileOps& files = systemFileOps());
// The trial at start-up: the record on disk while it still names the
// installed page; else none, and the record goes (the carried page may have
// replaced the page on trial in the meantime).
TrialRecord trialAtStart(const std::string& appDir, const FileOps& files = systemFileOps());
// 0 when no build was ever refused.
int64_t refusedBuild(const std::string& appDir, const FileOps& files = systemFileOps());

// The trial as the UI thread follows it between timer ticks.
struct PageTrial {
  TrialRecord record;
  bool beaten = false;  // a heartbeat since the trial page's load
  MonoClock::time_point since{};

  // A trial (or none) starts with the page's load.
  void begin(const TrialRecord& r, MonoClock::time_point now);
  void heartbeat() { beaten = true; }
  bool active() const { return record.stage != TrialStage::None; }
  // Whether the remedy the watchdog chose (anything but None) means the page
  // on trial has failed: silent since its load, or the second rung reached.
  bool failsOn(WatchdogRemedy remedy) const;
  // Whether the page on trial has beaten and lasted the trial's window.
  bool proven(MonoClock::time_point now) const;
};

struct RollbackEnv {
  std::string appDir;
  FileOps files = systemFileOps();
  // The start page the executable carries.
  std::function<MaybeError(std::string& page)> carriedPage;
};

// Rolls the failed page on trial back: to ".bak" while the update itself was
// on trial and a ".bak" page is there, else to the carried page. Remembers
// the failed build as refused, logs one line naming both builds and gives
// the trial that follows (the previous page's, or none).
TrialRecord rollBack(const TrialRecord& failed, const RollbackEnv& env);

// Called when the ladder reaches its restart rung. True, and the page's build
// noted, when the program may restart; false when this very page already
// restarted it without beating since.
bool mayRestartFor(const std::string& appDir, const FileOps& files = systemFileOps());
// A heartbeat came: a later silence may restart the program once more.
void forgetRestart(const std::string& appDir, const FileOps& files = systemFileOps());
// Ends the trial record on disk once the page has proved itself.
void endTrial(const std::string& appDir, const FileOps& files = systemFileOps());

}  // namespace tovira
