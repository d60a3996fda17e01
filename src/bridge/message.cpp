#include "bridge/message.h"

#include <limits>

namespace tovira {
namespace {

constexpr size_t kNone = std::string_view::npos;

// Where the first `sep` splits `text`: only a separator that is present and
// not the first byte splits; kNone otherwise.
size_t splitPoint(std::string_view text, char sep) {
  const size_t at = text.find(sep);
  return at == 0 ? kNone : at;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

Call parseMessage(std::string_view utf8) {
  Call call;
  std::string_view rest = utf8;
  if (const size_t bar = splitPoint(utf8, '|'); bar != kNone) {
    call.id = utf8.substr(0, bar);
    rest = utf8.substr(bar + 1);
  }
  const size_t colon = splitPoint(rest, ':');
  call.command = rest.substr(0, colon);
  if (colon != kNone) call.argument = rest.substr(colon + 1);
  return call;
}

int64_t argInt(std::string_view text) {
  const bool negative = !text.empty() && text.front() == '-';
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) text.remove_prefix(1);
  if (text.empty()) return 0;
  // The magnitude is gathered unsigned, where 2^63 (the size of INT64_MIN)
  // still fits, and stops at the limit instead of overflowing.
  const uint64_t limit = uint64_t(std::numeric_limits<int64_t>::max()) + (negative ? 1 : 0);
  uint64_t magnitude = 0;
  for (const char c : text) {
    if (!isDigit(c)) return 0;
    const auto digit = uint64_t(c - '0');
    magnitude = magnitude > (limit - digit) / 10 ? limit : magnitude * 10 + digit;
  }
  if (!negative) return int64_t(magnitude);
  return magnitude == limit ? std::numeric_limits<int64_t>::min() : -int64_t(magnitude);
}

int64_t rotationArgument(std::string_view argument) {
  const int64_t n = argInt(argument);
  return (n >= 0 && n <= 3) ? n : 0;
}

}  // namespace tovira
