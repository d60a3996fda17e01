#include "sys/ecdsa.h"

#include <algorithm>

#include "sys/ascii.h"

namespace tovira {
namespace {

constexpr uint8_t kDerSequence = 0x30;
constexpr uint8_t kDerInteger = 0x02;
constexpr size_t kNumberBytes = 32;

// Reads one strict-DER positive INTEGER at der[at..] into out (32 bytes,
// right-aligned) and moves at past it.
bool readInteger(std::string_view der, size_t& at, uint8_t* out) {
  if (der.size() - at < 2 || static_cast<uint8_t>(der[at]) != kDerInteger) return false;
  const size_t len = static_cast<uint8_t>(der[at + 1]);
  at += 2;
  // Long-form lengths never occur for numbers this short: DER forbids them.
  if (len == 0 || len >= 0x80 || der.size() - at < len) return false;
  std::string_view digits = der.substr(at, len);
  at += len;
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(digits[i]); };
  if (byte(0) & 0x80) return false;  // negative
  if (byte(0) == 0) {
    // A leading zero only where the next byte would read as a sign.
    if (digits.size() == 1 || !(byte(1) & 0x80)) return false;
    digits.remove_prefix(1);
  }
  if (digits.size() > kNumberBytes) return false;
  std::fill(out, out + kNumberBytes, uint8_t{0});
  std::copy(digits.begin(), digits.end(), out + (kNumberBytes - digits.size()));
  return true;
}

}  // namespace

std::optional<P256Pair> signatureFromDer(std::string_view der) {
  if (der.size() < 2 || static_cast<uint8_t>(der[0]) != kDerSequence) return std::nullopt;
  const size_t len = static_cast<uint8_t>(der[1]);
  if (len >= 0x80 || der.size() != 2 + len) return std::nullopt;
  P256Pair rs{};
  size_t at = 2;
  if (!readInteger(der, at, rs.data()) || !readInteger(der, at, rs.data() + kNumberBytes)) return std::nullopt;
  if (at != der.size()) return std::nullopt;
  const auto zero = [](const uint8_t* p) { return std::all_of(p, p + kNumberBytes, [](uint8_t b) { return b == 0; }); };
  if (zero(rs.data()) || zero(rs.data() + kNumberBytes)) return std::nullopt;
  return rs;
}

std::optional<P256Pair> publicKeyFromHex(std::string_view hex) {
  if (hex.size() != 2 + 2 * 64 || hex.substr(0, 2) != "04") return std::nullopt;
  P256Pair xy{};
  for (size_t i = 0; i < xy.size(); ++i) {
    const int hi = hexDigitValue(hex[2 + 2 * i]);
    const int lo = hexDigitValue(hex[3 + 2 * i]);
    if (hi < 0 || lo < 0) return std::nullopt;
    xy[i] = static_cast<uint8_t>(hi << 4 | lo);
  }
  return xy;
}

}  // namespace tovira
