// ECDSA P-256 over SHA-256 with the system's CNG (bcrypt.dll, bound at first
// use from System32, never imported).
#pragma once

#include <string_view>

#include "sys/ecdsa.h"

namespace tovira {

// True when signature (r then s) was made by the key (X then Y) over the
// SHA-256 digest of message. False for every other signature, and when the
// system offers no ECDSA P-256. Any thread.
bool verifyP256(const P256Pair& key, std::string_view message, const P256Pair& signature);

}  // namespace tovira
