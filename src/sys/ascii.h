// ASCII-only text chores that protocols ask for: header names, URL schemes
// and host names compare without regard to letter case, and escapes write
// hexadecimal digits and keys read them.
#pragma once

#include <string_view>

namespace tovira {

inline constexpr char kHexDigits[] = "0123456789abcdef";

// The value of one hexadecimal digit of either case; -1 for any other byte.
inline int hexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

inline char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Equal once A-Z are read as a-z; every other byte must match exactly.
inline bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (asciiLower(a[i]) != asciiLower(b[i])) return false;
  return true;
}

}  // namespace tovira
