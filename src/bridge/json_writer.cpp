#include "bridge/json_writer.h"

#include <charconv>

#include "sys/ascii.h"

namespace tovira {
namespace {

void appendJsonString(std::string& out, std::string_view text) {
  out += '"';
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20) {
      out += "\\u00";
      out += kHexDigits[byte >> 4];
      out += kHexDigits[byte & 0xF];
    } else {
      out += c;
    }
  }
  out += '"';
}

}  // namespace

void JsonObject::addName(std::string_view name) {
  if (body_.size() > 1) body_ += ',';
  appendJsonString(body_, name);
  body_ += ':';
}

JsonObject& JsonObject::add(std::string_view name, int64_t value) {
  addName(name);
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  body_.append(digits, end);
  return *this;
}

JsonObject& JsonObject::add(std::string_view name, std::string_view value) {
  addName(name);
  appendJsonString(body_, value);
  return *this;
}

JsonObject& JsonObject::add(std::string_view name, const std::vector<std::string>& values) {
  addName(name);
  body_ += '[';
  for (size_t i = 0; i < values.size(); ++i) {
    if (i) body_ += ',';
    appendJsonString(body_, values[i]);
  }
  body_ += ']';
  return *this;
}

std::string monoReply(int64_t mono, int64_t sys) {
  return JsonObject().add("mono", mono).add("sys", sys).str();
}

std::string infoReply(std::string_view ver, std::string_view wv2) {
  std::string out = R"({"kind":"win","ver":")";
  out += ver;
  out += R"(","wv2":")";
  out += wv2;
  out += R"("})";
  return out;
}

}  // namespace tovira
