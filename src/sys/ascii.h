// ASCII-only text chores that protocols ask for: header names, URL schemes
// and host names compare without regard to letter case, and escapes write
// hexadecimal digits.
#pragma once

#include <string_view>

namespace tovira {

inline constexpr char kHexDigits[] = "0123456789abcdef";

inline char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Equal once A-Z are read as a-z; every other byte must match exactly.
inline bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (asciiLower(a[i]) != asciiLower(b[i])) return false;
  return true;
}

}  // namespace tovira
