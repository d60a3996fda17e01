// ECDSA P-256 signatures in the forms they travel in, turned into the form
// the system's verifier takes. A detached signature is DER, as
// `openssl dgst -sha256 -sign` writes it (tools/sign_page.sh); the public key
// is the uncompressed point as hex text, "04" then X and Y. CNG wants both
// raw: r then s, and X then Y, each 32 big-endian bytes.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace tovira {

using P256Pair = std::array<uint8_t, 64>;  // two 32-byte big-endian numbers

// r and s of a DER ECDSA-Sig-Value (SEQUENCE of two INTEGERs). Strict DER
// only: short-form lengths, minimal positive integers, each above 0 and
// below 2^256, nothing after the sequence. Nothing for anything else.
std::optional<P256Pair> signatureFromDer(std::string_view der);

// X and Y of "04" followed by 128 hex digits (either case); nothing for any
// other text, the empty text included.
std::optional<P256Pair> publicKeyFromHex(std::string_view hex);

}  // namespace tovira
