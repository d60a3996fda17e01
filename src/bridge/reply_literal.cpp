#include "bridge/reply_literal.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "printable_table.h"
#include "sys/ascii.h"
#include "sys/utf.h"

namespace tovira {
namespace {

// Unicode's own test for "printable", from the table generated out of
// UnicodeData.txt; only meaningful up to U+FFFF.
bool isPrintable(char32_t c) {
  using generated::CodeRange;
  const auto& table = generated::kPrintableRanges;
  const auto after = std::upper_bound(std::begin(table), std::end(table), c,
                                      [](char32_t v, const CodeRange& r) { return v < r.first; });
  return after != std::begin(table) && c <= std::prev(after)->last;
}

void appendHexEscape(std::string& out, char kind, char32_t c, int digits) {
  out += '\\';
  out += kind;
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) out += kHexDigits[(c >> shift) & 0xF];
}

// The escape that stands for `c`, or an empty view when `c` is written as it is.
std::string_view shortEscape(char32_t c) {
  switch (c) {
    case '"': return "\\\"";
    case '\\': return "\\\\";
    case '\n': return "\\n";
    case '\r': return "\\r";
    case '\t': return "\\t";
    case '\b': return "\\b";
    case '\f': return "\\f";
    case '\v': return "\\v";
    default: return {};
  }
}

// Appends one well-formed character, whose UTF-8 bytes are `raw`.
void appendCharacter(std::string& out, char32_t c, std::string_view raw) {
  if (const std::string_view esc = shortEscape(c); !esc.empty()) {
    out += esc;
  } else if (c < 0x20 || c == 0x7F) {
    appendHexEscape(out, 'x', c, 2);
  } else if (c <= 0xFFFF && c != ' ' && !isPrintable(c)) {
    appendHexEscape(out, 'u', c, 4);
  } else {
    out += raw;
  }
}

// The blank to "~" is printable ASCII: all of it is written as it is, except
// the two characters that need a backslash.
bool isPlainAscii(char b) { return b >= 0x20 && b < 0x7F && b != '"' && b != '\\'; }

}  // namespace

std::string jsStringLiteral(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size() + 2);
  out += '"';
  while (!utf8.empty()) {
    if (isPlainAscii(utf8[0])) {
      out += utf8[0];
      utf8.remove_prefix(1);
      continue;
    }
    char32_t c;
    const size_t length = decodeUtf8(utf8, c);
    if (length == 0) {
      out += "\\ufffd";  // one malformed byte: see the header
      utf8.remove_prefix(1);
      continue;
    }
    appendCharacter(out, c, utf8.substr(0, length));
    utf8.remove_prefix(length);
  }
  out += '"';
  return out;
}

std::string replyScript(std::string_view id, std::string_view value) {
  return "try{window.__deskCb&&__deskCb(" + jsStringLiteral(id) + "," + jsStringLiteral(value) +
         ")}catch(e){}";
}

}  // namespace tovira
