// Pure pieces of the diagnostic log: the time stamp and printf-style
// formatting. Kept apart from the file handling so they are tested alone.
#pragma once

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sys/clock.h"
#include "sys/error.h"

namespace tovira {

// "2025-03-07 18:04:09 ": the stamp and the one blank before the message.
std::string logStamp(const LocalTime& t);
inline constexpr size_t kLogStampBytes = 20;

// Each argument is rendered to text when the call is made; the format's
// "%d", "%s" and "%v" take them in order and "%%" is a literal percent sign.
// A placeholder without an argument prints nothing.
std::string formatLog(std::string_view fmt, const std::vector<std::string>& args);

inline std::string renderLogArg(std::string_view s) { return std::string(s); }
inline std::string renderLogArg(const char* s) { return s ? std::string(s) : std::string(); }
inline std::string renderLogArg(const std::string& s) { return s; }
inline std::string renderLogArg(const Error& e) { return errorText(e); }
template <std::integral I>
std::string renderLogArg(I v) {
  return std::to_string(v);
}

}  // namespace tovira
