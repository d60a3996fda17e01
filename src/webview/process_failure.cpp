#include "webview/process_failure.h"

namespace tovira {

std::string processFailedName(int32_t kind) {
  static constexpr std::string_view kNames[] = {
      "browser process exited",       "render process exited", "render process unresponsive",
      "frame render process exited",  "utility process exited", "sandbox helper process exited",
      "gpu process exited",           "ppapi plugin process exited", "ppapi broker process exited",
      "unknown process exited",
  };
  if (kind >= 0 && kind < static_cast<int32_t>(std::size(kNames))) return std::string(kNames[kind]);
  return "process failure " + std::to_string(kind);
}

FailureRemedy remedyFor(int32_t kind) {
  switch (kind) {
    case kBrowserProcessExited: return FailureRemedy::Recreate;
    case kRenderProcessExited: return FailureRemedy::Reload;
    case kRenderProcessUnresponsive: return FailureRemedy::Watch;
    default: return FailureRemedy::LogOnly;
  }
}

std::optional<std::string> FailureLog::note(int32_t kind, FailureClock::time_point now) {
  auto [it, first] = seen_.try_emplace(kind);
  Seen& s = it->second;
  ++s.since;
  if (!first && now - s.lastLine < kQuietPeriod) return std::nullopt;
  std::string line = "web view: " + processFailedName(kind);
  if (!first) line += " (" + std::to_string(s.since) + " times since the last line)";
  s.lastLine = now;
  s.since = 0;
  return line;
}

bool HangWatch::unresponsive(FailureClock::time_point now, FailureClock::duration limit) {
  if (!since_) since_ = now;
  if (reloaded_ || now - *since_ <= limit) return false;
  reloaded_ = true;
  return true;
}

}  // namespace tovira
