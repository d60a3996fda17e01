// SNTP version 4 (RFC 4330) as the host speaks it: a 48-byte client request
// that carries no time of its own, and the judgement of one reply datagram.
// Pure arithmetic over bytes and tick readings; the socket is ntp_win.cpp's.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "bridge/time_sample.h"

namespace tovira {

inline constexpr size_t kSntpPacketBytes = 48;
// Room for one datagram: a reply longer than the packet is still examined,
// its bytes beyond 48 ignored.
inline constexpr size_t kSntpReceiveBytes = 256;
inline constexpr uint16_t kSntpPort = 123;

// Leap indicator 0, version 4, mode 3 (client); every other byte 0.
std::array<uint8_t, kSntpPacketBytes> sntpRequest();

// Judges the first datagram that answered a request sent at tick t0 and
// received at tick t1 (ms). Rejects fewer than 48 bytes, a mode other than
// 4 (server) or 5 (broadcast), stratum 0, a transmit time before 1.6e9 s
// (September 2020), and a delay outside [-0.05 s, 2 s]. All arithmetic on
// seconds is in double precision, as the product fixes it.
//
// The 32-bit seconds of a timestamp wrap every 2^32 s: era 1 begins on
// 2036-02-07. Each timestamp is read in the era that puts it nearest to
// nowUnixSeconds (the PC's clock), or to the build's own date when the PC's
// clock is earlier than that: a PC never runs before its program was built.
TimeSample judgeSntpReply(std::span<const uint8_t> reply, int64_t t0, int64_t t1, int64_t nowUnixSeconds = 0);

// The era reading alone: Unix seconds for the 32-bit NTP seconds, in the era
// nearest to reference (Unix seconds).
int64_t ntpSecondsToUnix(uint32_t ntpSeconds, int64_t reference);

// "host:port" cut into its parts: "time.google.com:123", "127.0.0.1:11123",
// "[::1]:123". Without a port (or for a bare IPv6 address) the port is
// defaultPort; a port that is not a number from 1 to 65535 gives port 0.
struct HostPort {
  std::string host;
  uint16_t port = 0;
};
HostPort splitHostPort(std::string_view address, uint16_t defaultPort);

}  // namespace tovira
