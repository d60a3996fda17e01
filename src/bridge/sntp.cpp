#include "bridge/sntp.h"

#include <algorithm>
#include <charconv>

#include "tovira_settings.h"

namespace tovira {
namespace {

// Seconds from 1900-01-01 (NTP's era 0) to 1970-01-01 (the Unix epoch).
constexpr int64_t kNtpToUnixSeconds = 2208988800;
constexpr double kFractionUnit = 4294967296.0;  // 2^32: the fraction field counts 2^-32 s
// A transmit time before this (September 2020) is a server that lost its clock.
constexpr double kEarliestTransmitSeconds = 1.6e9;
constexpr double kLowestDelaySeconds = -0.05;  // a little below 0 is tick-counter jitter
constexpr double kHighestDelaySeconds = 2.0;

constexpr size_t kReceiveTimestampAt = 32;
constexpr size_t kTransmitTimestampAt = 40;

uint32_t be32(std::span<const uint8_t> b, size_t at) {
  return (uint32_t{b[at]} << 24) | (uint32_t{b[at + 1]} << 16) | (uint32_t{b[at + 2]} << 8) | uint32_t{b[at + 3]};
}

constexpr int64_t kEraSeconds = int64_t{1} << 32;

double unixSeconds(std::span<const uint8_t> b, size_t at, int64_t reference) {
  return static_cast<double>(ntpSecondsToUnix(be32(b, at), reference)) + be32(b, at + 4) / kFractionUnit;
}

}  // namespace

int64_t ntpSecondsToUnix(uint32_t ntpSeconds, int64_t reference) {
  // The era whose reading lies within half an era of the reference: the
  // reference's own era, or the one next to it.
  const int64_t inEra0 = int64_t{ntpSeconds} - kNtpToUnixSeconds;
  const int64_t referenceSince1900 = reference + kNtpToUnixSeconds;
  const int64_t era = (referenceSince1900 - int64_t{ntpSeconds} + kEraSeconds / 2) >> 32;
  return inEra0 + era * kEraSeconds;
}

std::array<uint8_t, kSntpPacketBytes> sntpRequest() {
  std::array<uint8_t, kSntpPacketBytes> packet{};
  packet[0] = 0x23;  // leap indicator 0, version 4, mode 3
  return packet;
}

TimeSample judgeSntpReply(std::span<const uint8_t> reply, int64_t t0, int64_t t1, int64_t nowUnixSeconds) {
  if (reply.size() < kSntpPacketBytes) return {};
  const int mode = reply[0] & 0x07;
  if (mode != 4 && mode != 5) return {};
  if (reply[1] == 0) return {};  // stratum 0: a kiss-o'-death or an unsynchronised server

  // A transmit timestamp of zero is a server that was never set (RFC 4330),
  // not the first second of era 1.
  if (be32(reply, kTransmitTimestampAt) == 0 && be32(reply, kTransmitTimestampAt + 4) == 0) return {};
  const int64_t reference = std::max(nowUnixSeconds, settings::kBuildUnixSeconds);
  const double rx = unixSeconds(reply, kReceiveTimestampAt, reference);
  const double tx = unixSeconds(reply, kTransmitTimestampAt, reference);
  if (tx < kEarliestTransmitSeconds) return {};

  // The exchange on our tick counter, less the time the server held the request.
  double d = static_cast<double>(t1 - t0) / 1000 - (tx - rx);
  if (d < kLowestDelaySeconds || d > kHighestDelaySeconds) return {};
  if (d < 0) d = 0;

  TimeSample s;
  s.serverMs = static_cast<int64_t>((tx + d / 2) * 1000);  // the reply travelled half the delay
  s.tickMs = t1;
  s.rttMs = static_cast<int64_t>(d * 1000);
  s.ok = true;
  return s;
}

HostPort splitHostPort(std::string_view address, uint16_t defaultPort) {
  std::string_view host = address;
  std::string_view port;
  if (!address.empty() && address.front() == '[') {
    const size_t close = address.find(']');
    if (close == std::string_view::npos) return {std::string(address), 0};
    host = address.substr(1, close - 1);
    const std::string_view after = address.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') return {std::string(host), 0};
      port = after.substr(1);
      if (port.empty()) return {std::string(host), 0};
    }
  } else if (const size_t colon = address.find(':');
             colon != std::string_view::npos && address.find(':', colon + 1) == std::string_view::npos) {
    host = address.substr(0, colon);
    port = address.substr(colon + 1);
    if (port.empty()) return {std::string(host), 0};
  }
  if (port.empty()) return {std::string(host), defaultPort};
  unsigned value = 0;
  const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
  if (ec != std::errc() || end != port.data() + port.size() || value == 0 || value > 65535)
    return {std::string(host), 0};
  return {std::string(host), static_cast<uint16_t>(value)};
}

}  // namespace tovira
