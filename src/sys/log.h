// The diagnostic log: one UTF-8 line per event in installDir\tovira.log, with
// one older generation kept as tovira.log.old. Every failure inside is
// swallowed: the log must never be the reason the program stops.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "sys/log_format.h"

namespace tovira {

// A log over this size is moved aside before the next line is written.
inline constexpr uint64_t kLogLimitBytes = 262144;
// When it cannot be moved aside (a folder named tovira.log.old, say) it
// grows on and the move is tried again before every line, but only this
// far: past it the file is deleted and begins again with a line saying so.
inline constexpr uint64_t kLogHardLimitBytes = 4 * kLogLimitBytes;

// Names the folder that holds tovira.log; set once at start-up, before any
// other thread exists. Until then (or when set empty) lines go nowhere.
void setLogFolder(std::string folder);

// Appends one whole message as a line. Safe from any thread.
void logMessage(std::string_view message);

template <class... Args>
void logf(std::string_view fmt, const Args&... args) {
  logMessage(formatLog(fmt, {renderLogArg(args)...}));
}

// The file-level step, with the stamp already on the line: rotate when the
// file is strictly over the limit (or restart it past the hard limit when
// it cannot be rotated), then append in one write. Callers hold the log lock.
void appendLogLine(const std::string& path, std::string_view line);

}  // namespace tovira
