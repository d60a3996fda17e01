// When the host asks a remote source again: after a good check, the
// interval with up to a tenth more or less, so that the screens of an
// organisation that started together spread out; after failures, pauses
// that double from the first to the most; a server's Retry-After is
// honoured up to six hours; and a check that failed for want of a network
// is made again as soon as the network changes. Pure: the randomness and
// the clock come in as values.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tovira {

inline constexpr int64_t kRetryAfterMostMs = 6 * 3600 * 1000;

struct PollTiming {
  int64_t intervalMs;
  int64_t backoffFirstMs;
  int64_t backoffMostMs;
};

// jitter in [-1, 1] (clamped): the interval times 1 + jitter / 10.
int64_t delayAfterSuccess(const PollTiming& timing, double jitter);

// failuresInRow >= 1: first, doubled for each failure before, at most most;
// a Retry-After, when the server sent one, lengthens the pause to it.
int64_t delayAfterFailure(const PollTiming& timing, int64_t failuresInRow, std::optional<int64_t> retryAfterMs);

// A Retry-After header's wait from now: delay-seconds or an HTTP-date, at
// most kRetryAfterMostMs, 0 for a date already past; nothing when the text
// is neither.
std::optional<int64_t> retryAfterMs(std::string_view header, int64_t nowMs);

// Whether a change of the PC's network addresses is worth a check now: only
// after a check that failed for want of a network.
bool checkOnNetworkChange(std::string_view lastError);

}  // namespace tovira
