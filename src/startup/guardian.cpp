#include "startup/guardian.h"

#include <algorithm>

namespace tovira {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// The rest of the command line after the program name, which the system
// reads by simple rules: up to the closing quote when it begins with one,
// else up to the first blank.
std::string_view afterProgram(std::string_view line) {
  size_t i = 0;
  if (!line.empty() && line[0] == '"') {
    const size_t close = line.find('"', 1);
    i = close == std::string_view::npos ? line.size() : close + 1;
  } else {
    while (i < line.size() && !isBlank(line[i])) ++i;
  }
  return line.substr(i);
}

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace

bool isGuardianCommandLine(std::string_view commandLine) {
  return trimmed(afterProgram(commandLine)) == kGuardianArgument;
}

RestartPacer::Duration RestartPacer::nextPause(GuardianClock::time_point now) {
  if (lastRestart_ && now - *lastRestart_ >= healthy_) restarts_ = 0;
  Duration pause = Duration::zero();
  if (restarts_ > 0) {
    pause = first_;
    for (int i = 1; i < restarts_ && pause < most_; ++i) pause *= 2;
    pause = std::min(pause, most_);
  }
  ++restarts_;
  lastRestart_ = now + pause;
  return pause;
}

GuardianVerdict GuardianWatch::look(const GuardianSight& sight, GuardianClock::time_point now) {
  if (!sight.displayRuns) {
    if (sight.endingAnnounced) return GuardianVerdict::Leave;
    if (++absentLooks_ < 2) return GuardianVerdict::Watch;
    absentLooks_ = 0;
    return GuardianVerdict::Restart;
  }
  absentLooks_ = 0;
  if (sight.windowAnswered.value_or(true) || sight.endingAnnounced) {
    // A window busy closing on purpose is not hung: it is going.
    lastAnswer_ = now;
    return GuardianVerdict::Watch;
  }
  if (now - lastAnswer_ <= hangLimit_) return GuardianVerdict::Watch;
  lastAnswer_ = now;
  return GuardianVerdict::EndAndRestart;
}

void GuardianWatch::restarted(GuardianClock::time_point now) {
  lastAnswer_ = now;
  absentLooks_ = 0;
}

}  // namespace tovira
