// The guardian's decisions, apart from the processes and windows it looks
// at, so that they are tested with a clock of the test's own. The guardian is
// a second, windowless process of the installed copy that starts the display
// process again when it crashes, is killed or hangs.
#pragma once

#include <chrono>
#include <optional>
#include <string_view>

namespace tovira {

using GuardianClock = std::chrono::steady_clock;

// The one argument that makes the program the guardian; any other command
// line is the ordinary start, which takes no arguments.
inline constexpr char kGuardianArgument[] = "--guardian";

// True when the whole command line, as the system hands it over (the program
// name first, quoted or not), asks for the guardian.
bool isGuardianCommandLine(std::string_view commandLine);

// How long the guardian waits before it starts the display process again.
// The first restart comes at once; each further one waits first, then twice
// as long, up to most. A display process that stayed up for healthy since
// its last restart has earned a fresh start: its next end restarts at once.
class RestartPacer {
 public:
  using Duration = std::chrono::milliseconds;
  RestartPacer(Duration first, Duration most, Duration healthy) : first_(first), most_(most), healthy_(healthy) {}

  // The pause before the restart that follows an end seen at now; the
  // restart is counted as made once the pause has passed.
  Duration nextPause(GuardianClock::time_point now);

 private:
  Duration first_, most_, healthy_;
  int restarts_ = 0;  // since the last healthy stretch
  std::optional<GuardianClock::time_point> lastRestart_;
};

// What the guardian sees at one look.
struct GuardianSight {
  bool displayRuns = false;      // a display process of this session runs
  bool endingAnnounced = false;  // the display process said it is ending on purpose
  // Whether its window answered a harmless message in time; empty when
  // there is no window to ask (the process is still starting).
  std::optional<bool> windowAnswered;
};

enum class GuardianVerdict {
  Watch,          // nothing to do
  Leave,          // the display ended on purpose: the guardian ends too
  Restart,        // the display process is gone: start it again
  EndAndRestart,  // its window has not answered for too long: end it, start it again
};

class GuardianWatch {
 public:
  explicit GuardianWatch(std::chrono::milliseconds hangLimit, GuardianClock::time_point now)
      : hangLimit_(hangLimit), lastAnswer_(now) {}

  // One look. A process seen missing once may be a copy handing over to a
  // new one that has not yet taken the single-instance guard: only two looks
  // in a row without one count as gone.
  GuardianVerdict look(const GuardianSight& sight, GuardianClock::time_point now);

  // A new display process was started (or the guardian chose to wait for
  // one): the counts begin again from now.
  void restarted(GuardianClock::time_point now);

 private:
  std::chrono::milliseconds hangLimit_;
  GuardianClock::time_point lastAnswer_;
  int absentLooks_ = 0;
};

}  // namespace tovira
