// SHA-256 (FIPS 180-4) over bytes in memory: the fingerprint by which a
// remote source's body is known again when its host sends no ETag. Portable,
// so the poll's decisions are tested without the system's provider.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace tovira {

std::array<uint8_t, 32> sha256(std::string_view bytes);

// The digest as 64 lower-case hex digits.
std::string sha256Hex(std::string_view bytes);

}  // namespace tovira
