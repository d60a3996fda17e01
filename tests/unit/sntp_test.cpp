#include "bridge/sntp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace tovira {
namespace {

constexpr uint8_t kServerV4 = 0x24;  // leap indicator 0, version 4, mode 4

void putTimestamp(std::vector<uint8_t>& p, size_t at, uint32_t seconds1900, uint32_t fraction) {
  for (int i = 0; i < 4; ++i) {
    p[at + i] = static_cast<uint8_t>(seconds1900 >> (24 - 8 * i));
    p[at + 4 + i] = static_cast<uint8_t>(fraction >> (24 - 8 * i));
  }
}

// A reply with receive and transmit timestamps given as Unix seconds plus a
// fraction in units of 2^-32 s.
struct Reply {
  size_t size = 48;
  uint8_t first = kServerV4;
  uint8_t stratum = 2;
  uint32_t rxSeconds = 1765000000, rxFraction = 0;
  uint32_t txSeconds = 1765000000, txFraction = 0;
  std::vector<uint8_t> bytes() const {
    std::vector<uint8_t> p(std::max<size_t>(size, 48), 0xA5);
    p[0] = first;
    p[1] = stratum;
    putTimestamp(p, 32, rxSeconds + 2208988800u, rxFraction);
    putTimestamp(p, 40, txSeconds + 2208988800u, txFraction);
    p.resize(size);
    return p;
  }
};

TimeSample judge(const Reply& r, int64_t t0 = 1000, int64_t t1 = 1040) {
  const std::vector<uint8_t> b = r.bytes();
  return judgeSntpReply(b, t0, t1);
}

TEST(SntpRequest, IsVersion4ClientModeAndOtherwiseZero) {
  const auto p = sntpRequest();
  ASSERT_EQ(p.size(), 48u);
  EXPECT_EQ(p[0], 0x23);
  for (size_t i = 1; i < p.size(); ++i) EXPECT_EQ(p[i], 0) << i;
}

TEST(SntpReply, JudgementTable) {
  struct Case {
    const char* what;
    Reply reply;
    int64_t t0, t1;
    bool ok;
  };
  const uint32_t kMinTx = 1600000000;  // 1.6e9 s: September 2020
  const Case cases[] = {
      {"48 bytes", {}, 1000, 1040, true},
      {"47 bytes", {.size = 47}, 1000, 1040, false},
      {"64 bytes: the rest ignored", {.size = 64}, 1000, 1040, true},
      {"256 bytes", {.size = 256}, 1000, 1040, true},
      {"empty", {.size = 0}, 1000, 1040, false},
      {"mode 4 (server)", {.first = 0x24}, 1000, 1040, true},
      {"mode 5 (broadcast)", {.first = 0x25}, 1000, 1040, true},
      {"mode 3 (client)", {.first = 0x23}, 1000, 1040, false},
      {"mode 0", {.first = 0x20}, 1000, 1040, false},
      {"mode 6", {.first = 0x26}, 1000, 1040, false},
      {"mode 7", {.first = 0x27}, 1000, 1040, false},
      {"leap indicator 3 (unsynchronised) is not examined", {.first = 0xE4}, 1000, 1040, true},
      {"version 3 is not examined", {.first = 0x1C}, 1000, 1040, true},
      {"stratum 0", {.stratum = 0}, 1000, 1040, false},
      {"stratum 0 whatever the timestamps", {.stratum = 0, .rxSeconds = 0, .txSeconds = 0}, 1000, 1000, false},
      {"stratum 16", {.stratum = 16}, 1000, 1040, true},
      {"transmit time exactly 1.6e9 s", {.rxSeconds = kMinTx, .txSeconds = kMinTx}, 1000, 1040, true},
      {"transmit time a second earlier", {.rxSeconds = kMinTx - 1, .txSeconds = kMinTx - 1}, 1000, 1040, false},
      {"transmit time zero (the 1900 epoch)", {.rxSeconds = 0, .txSeconds = 0}, 1000, 1040, false},
      // All 64 bits zero: a server that has never been set, not 2036 in era 1.
      {"transmit timestamp all zero", {.rxSeconds = 2085978496u, .txSeconds = 2085978496u}, 1000, 1040, false},
      {"delay exactly 2 s", {}, 1000, 3000, true},
      {"delay 2.001 s", {}, 1000, 3001, false},
      // Seconds near 1.8e9 keep about 2.4e-7 s in a double: 1 us above 2 s shows.
      {"delay 2.000001 s", {.rxFraction = 4295}, 1000, 3000, false},
      {"delay -0.03 s", {.txFraction = 128849019}, 1000, 1000, true},   // server held 0.03 s
      {"delay -0.0500005 s", {.txFraction = 214750512}, 1000, 1000, false},
      {"delay -0.06 s", {.txFraction = 257698038}, 1000, 1000, false},
      {"a tick counter running backwards by 50 ms", {}, 1050, 1000, true},
      {"a tick counter running backwards by 51 ms", {}, 1051, 1000, false},
  };
  for (const Case& c : cases) {
    const TimeSample s = judge(c.reply, c.t0, c.t1);
    EXPECT_EQ(s.ok, c.ok) << c.what;
    if (!s.ok) {
      EXPECT_EQ(s.serverMs, 0) << c.what;
      EXPECT_EQ(s.tickMs, 0) << c.what;
      EXPECT_EQ(s.rttMs, 0) << c.what;
    }
  }
}

TEST(SntpEra, EachReadingTakesTheEraNearestTheReference) {
  constexpr int64_t kEra1 = 2085978496;  // 2036-02-07 06:28:16 UTC, where the 32-bit seconds wrap
  const struct {
    const char* what;
    uint32_t ntp;
    int64_t reference, unix;
  } cases[] = {
      {"2025 near 2026", 3944678400u, 1780000000, 1735689600},
      {"the last second of era 0 near 2036", 4294967295u, kEra1, kEra1 - 1},
      {"the first second of era 1 near 2036", 0, kEra1, kEra1},
      {"era 1 from a reference in era 0", 100, 2000000000, kEra1 + 100},
      {"2040 from a PC that believes 2040", 123010304u, 2208988800, 2208988800},
      {"1970 near 1970", 2208988800u, 0, 0},
      {"era 0 from a reference in era 1", 4000000000u, kEra1 + 1000, 4000000000 - 2208988800},
  };
  for (const auto& c : cases) EXPECT_EQ(ntpSecondsToUnix(c.ntp, c.reference), c.unix) << c.what;
}

TEST(SntpReply, AnAnswerFrom2036OnIsReadInEra1EvenWhenThePcClockIsYearsBehind) {
  // 2036-03-01 00:00:00 UTC in Unix seconds; its NTP seconds have wrapped.
  constexpr int64_t kMarch2036 = 2087942400;
  std::vector<uint8_t> b(48, 0);
  b[0] = kServerV4;
  b[1] = 2;
  const uint32_t ntp = static_cast<uint32_t>(kMarch2036 + 2208988800);  // wraps into era 1
  putTimestamp(b, 32, ntp, 0);
  putTimestamp(b, 40, ntp, 0);
  for (const int64_t pcClock : {int64_t{0}, int64_t{946684800}, kMarch2036 - 86400}) {
    const TimeSample s = judgeSntpReply(b, 1000, 1040, pcClock);
    ASSERT_TRUE(s.ok) << pcClock;
    EXPECT_EQ(s.serverMs, kMarch2036 * 1000 + 20) << pcClock;
  }
}

TEST(SntpReply, ServerTimeIsTransmitTimePlusHalfTheDelayTiedToTheReceiveTick) {
  // 250 ms on the tick counter, 125 ms held by the server: d = 0.125 s.
  Reply r;
  r.rxSeconds = 1765000000;
  r.rxFraction = 0x60000000;  // .375
  r.txSeconds = 1765000000;
  r.txFraction = 0x80000000;  // .5
  const TimeSample s = judge(r, 5000, 5250);
  ASSERT_TRUE(s.ok);
  EXPECT_EQ(s.serverMs, 1765000000562);  // (tx + d/2) * 1000 = ...562.5, truncated
  EXPECT_EQ(s.tickMs, 5250);
  EXPECT_EQ(s.rttMs, 125);
}

TEST(SntpReply, ExactlyTwoSecondsIsReportedAsTwoThousandMs) {
  const TimeSample s = judge(Reply{}, 1000, 3000);
  ASSERT_TRUE(s.ok);
  EXPECT_EQ(s.rttMs, 2000);
  EXPECT_EQ(s.serverMs, 1765000001000);
}

TEST(SntpReply, ASmallNegativeDelayCountsAsZero) {
  Reply r;
  r.txFraction = 128849019;  // the server says it held the request 0.03 s; our ticks saw none
  const TimeSample s = judge(r, 7000, 7000);
  ASSERT_TRUE(s.ok);
  EXPECT_EQ(s.rttMs, 0);
  EXPECT_EQ(s.serverMs, 1765000000030);  // tx itself, with d taken as 0
  EXPECT_EQ(s.tickMs, 7000);
}

TEST(SntpReply, MillisecondsAreTruncatedTowardZero) {
  Reply r;
  r.txFraction = 0xFFFFFFFF;  // .99999999977 s
  r.rxFraction = 0xFFFFFFFF;
  const TimeSample s = judge(r, 0, 1);  // d = 0.001 s, half of it 0.0005 s
  ASSERT_TRUE(s.ok);
  EXPECT_EQ(s.rttMs, 1);
  EXPECT_EQ(s.serverMs, 1765000001000);  // tx rounds to the next second in double precision
}

TEST(SplitHostPort, HostsWithAndWithoutPorts) {
  struct Case {
    const char* in;
    const char* host;
    uint16_t port;
  } cases[] = {
      {"time.windows.com:123", "time.windows.com", 123},
      {"time.google.com", "time.google.com", 123},
      {"127.0.0.1:11123", "127.0.0.1", 11123},
      {"[::1]:11123", "::1", 11123},
      {"[::1]", "::1", 123},
      {"::1", "::1", 123},
      {"host:", "host", 0},
      {"host:0", "host", 0},
      {"host:65536", "host", 0},
      {"host:65535", "host", 65535},
      {"host:12a", "host", 0},
      {"host:+5", "host", 0},
      {"[::1", "[::1", 0},
      {"[::1]x", "::1", 0},
      {"", "", 123},
  };
  for (const Case& c : cases) {
    const HostPort hp = splitHostPort(c.in, 123);
    EXPECT_EQ(hp.host, c.host) << c.in;
    EXPECT_EQ(hp.port, c.port) << c.in;
  }
}

}  // namespace
}  // namespace tovira
