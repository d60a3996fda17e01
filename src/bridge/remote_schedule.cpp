#include "bridge/remote_schedule.h"

#include <algorithm>
#include <charconv>

#include "bridge/http_date.h"

namespace tovira {

int64_t delayAfterSuccess(const PollTiming& timing, double jitter) {
  jitter = std::clamp(jitter, -1.0, 1.0);
  return timing.intervalMs + static_cast<int64_t>(static_cast<double>(timing.intervalMs) * jitter / 10.0);
}

int64_t delayAfterFailure(const PollTiming& timing, int64_t failuresInRow, std::optional<int64_t> retryAfter) {
  int64_t pause = timing.backoffFirstMs;
  for (int64_t i = 1; i < failuresInRow && pause < timing.backoffMostMs; ++i) pause *= 2;
  pause = std::min(pause, timing.backoffMostMs);
  if (retryAfter) pause = std::max(pause, std::min(*retryAfter, kRetryAfterMostMs));
  return pause;
}

std::optional<int64_t> retryAfterMs(std::string_view header, int64_t nowMs) {
  if (header.empty()) return std::nullopt;
  if (header.find_first_not_of("0123456789") == std::string_view::npos) {
    int64_t seconds = 0;
    const auto [end, ec] = std::from_chars(header.data(), header.data() + header.size(), seconds);
    // Too many digits for a number is longer than the cap all the same.
    if (ec == std::errc::result_out_of_range) return kRetryAfterMostMs;
    if (ec != std::errc() || end != header.data() + header.size()) return std::nullopt;
    return seconds > kRetryAfterMostMs / 1000 ? kRetryAfterMostMs : seconds * 1000;
  }
  const std::optional<int64_t> at = parseHttpDate(header);
  if (!at) return std::nullopt;
  return std::clamp<int64_t>(*at - nowMs, 0, kRetryAfterMostMs);
}

bool checkOnNetworkChange(std::string_view lastError) { return lastError == "net" || lastError == "timeout"; }

}  // namespace tovira
