#include "sys/http_headers.h"

#include <charconv>
#include <utility>

#include "sys/ascii.h"

namespace tovira {
namespace {

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

bool plainHeaderText(std::string_view s) {
  for (const char c : s)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
  return !s.empty();
}

}  // namespace

std::string requestHeaderBlock(const std::vector<std::pair<std::string, std::string>>& headers) {
  std::string block;
  for (const auto& [name, value] : headers)
    if (plainHeaderText(name) && plainHeaderText(value) && name.find(':') == std::string::npos)
      block += name + ": " + value + "\r\n";
  return block;
}

std::string headerValue(std::string_view block, std::string_view name) {
  bool statusLine = true;
  while (!block.empty()) {
    const size_t end = block.find('\n');
    const std::string_view line = block.substr(0, end);
    block = end == std::string_view::npos ? std::string_view() : block.substr(end + 1);
    if (std::exchange(statusLine, false) && line.substr(0, 5) == "HTTP/") continue;
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    if (equalsIgnoringAsciiCase(line.substr(0, colon), name)) return std::string(trimmed(line.substr(colon + 1)));
  }
  return {};
}

int64_t declaredLength(std::string_view block) {
  const std::string text = headerValue(block, "Content-Length");
  int64_t n = -1;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || n < 0) return -1;
  return n;
}

}  // namespace tovira
