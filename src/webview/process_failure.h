// What the host does when one of the web view's processes dies or hangs
// (the runtime's ProcessFailed event), decided apart from the event so it is
// tested with a clock of the test's own.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace tovira {

// The kinds of COREWEBVIEW2_PROCESS_FAILED_KIND (0 to 9, as the runtime
// reports them) that have a remedy of their own; processFailedName names
// them all.
inline constexpr int32_t kBrowserProcessExited = 0;
inline constexpr int32_t kRenderProcessExited = 1;
inline constexpr int32_t kRenderProcessUnresponsive = 2;

// "browser process exited", "render process unresponsive", ...; a value the
// runtime may add later reads "process failure <n>".
std::string processFailedName(int32_t kind);

enum class FailureRemedy {
  Recreate,  // the browser is gone and the view with it: a new environment, controller and view
  Reload,    // the page's renderer died: load the page again
  Watch,     // the renderer hangs: wait, and reload once if it hangs too long
  LogOnly,   // a helper process; the runtime starts a new one by itself
};
FailureRemedy remedyFor(int32_t kind);

using FailureClock = std::chrono::steady_clock;

// Keeps a storm of failures out of the log: each kind's line is written at
// its first event and then at most once a minute, counting the events since
// the line before.
class FailureLog {
 public:
  static constexpr auto kQuietPeriod = std::chrono::minutes(1);
  // The line for one more event of kind, or nothing while that kind is quiet.
  std::optional<std::string> note(int32_t kind, FailureClock::time_point now);

 private:
  struct Seen {
    FailureClock::time_point lastLine;
    int since = 0;  // events not yet counted in a line
  };
  std::map<int32_t, Seen> seen_;
};

// One hang of the page's renderer, from its first unresponsive event until
// the page answers again (a heartbeat or a new load).
class HangWatch {
 public:
  // One unresponsive event: true exactly once per hang, at the first event
  // that comes more than limit after the hang began.
  bool unresponsive(FailureClock::time_point now, FailureClock::duration limit);
  void responsive() { since_.reset(), reloaded_ = false; }

 private:
  std::optional<FailureClock::time_point> since_;
  bool reloaded_ = false;
};

}  // namespace tovira
