// Base64 of RFC 4648 (section 4, the standard alphabet, with padding), read
// strictly: the envelope of a signed remote document carries its payload and
// signature this way, and a text that could be read two ways is refused.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tovira {

// The bytes, or nothing for any other text: a length not a multiple of 4, a
// byte outside the alphabet (blanks and line breaks included), padding
// anywhere but at the end, or bits left over that are not zero.
std::optional<std::string> decodeBase64(std::string_view text);

// The padded base64 of bytes. For the tests and the fuzz target's round trip.
std::string encodeBase64(std::string_view bytes);

}  // namespace tovira
