#include "bridge/remote_schedule.h"

#include <gtest/gtest.h>

#include <optional>

#include "bridge/http_date.h"

namespace tovira {
namespace {

constexpr int64_t kMinute = 60000;
constexpr PollTiming kReal{5 * kMinute, kMinute, 30 * kMinute};

TEST(RemoteSchedule, AGoodCheckWaitsTheIntervalWithinATenth) {
  struct Case {
    double jitter;
    int64_t ms;
  } cases[] = {{0, 300000}, {1, 330000}, {-1, 270000}, {0.5, 315000}, {-0.25, 292500}, {7, 330000}, {-3, 270000}};
  for (const Case& c : cases) EXPECT_EQ(delayAfterSuccess(kReal, c.jitter), c.ms) << c.jitter;
}

TEST(RemoteSchedule, FailuresBackOffFromOneMinuteDoublingToThirty) {
  const int64_t expected[] = {1, 2, 4, 8, 16, 30, 30, 30};
  for (int64_t n = 1; n <= 8; ++n) EXPECT_EQ(delayAfterFailure(kReal, n, std::nullopt), expected[n - 1] * kMinute) << n;
  EXPECT_EQ(delayAfterFailure(kReal, 1000000, std::nullopt), 30 * kMinute) << "no overflow after days of failures";
}

TEST(RemoteSchedule, RetryAfterLengthensThePauseUpToSixHours) {
  struct Case {
    int64_t failures;
    std::optional<int64_t> retryAfter;
    int64_t ms;
  } cases[] = {
      {1, 10000, kMinute},                 // sooner than the backoff: the backoff stands
      {1, 20 * kMinute, 20 * kMinute},
      {6, 2 * 60 * kMinute, 120 * kMinute},  // beyond the backoff's most
      {1, 48 * 60 * kMinute, kRetryAfterMostMs},
      {3, 0, 4 * kMinute},
  };
  for (const Case& c : cases) EXPECT_EQ(delayAfterFailure(kReal, c.failures, c.retryAfter), c.ms);
}

TEST(RemoteSchedule, RetryAfterReadsSecondsOrAnHttpDate) {
  const int64_t now = *parseHttpDate("Mon, 04 Jan 2027 01:00:00 GMT");
  struct Case {
    const char* header;
    std::optional<int64_t> ms;
  } cases[] = {
      {"120", 120000},
      {"0", 0},
      {"21600", kRetryAfterMostMs},
      {"21601", kRetryAfterMostMs},
      {"99999999999999999999999", kRetryAfterMostMs},
      {"Mon, 04 Jan 2027 01:30:00 GMT", 30 * kMinute},
      {"Monday, 04-Jan-27 01:00:10 GMT", 10000},
      {"Mon, 04 Jan 2027 00:59:00 GMT", 0},  // already past
      {"Tue, 05 Jan 2027 01:00:00 GMT", kRetryAfterMostMs},
      {"", std::nullopt},
      {"-5", std::nullopt},
      {"12.5", std::nullopt},
      {" 120", std::nullopt},
      {"soon", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(retryAfterMs(c.header, now), c.ms) << c.header;
}

TEST(RemoteSchedule, OnlyAMissingNetworkIsWorthACheckWhenTheNetworkChanges) {
  for (const char* e : {"net", "timeout"}) EXPECT_TRUE(checkOnNetworkChange(e)) << e;
  for (const char* e : {"", "http-404", "http-503", "tls", "too-big", "redirect", "signature", "envelope", "config"})
    EXPECT_FALSE(checkOnNetworkChange(e)) << e;
}

}  // namespace
}  // namespace tovira
