// The bridge's JSON replies: flat objects of integer, string and string-list members,
// written without blanks or line breaks. Members stand in the order the
// caller adds them; the bridge's replies add them in the order of their names
// ("mono" before "sys"; "mono", "ok", "rtt", "src", "sys", "t").
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tovira {

class JsonObject {
 public:
  // Integers in plain decimal: a "-" only when negative, no leading zeros,
  // no exponent or fraction.
  JsonObject& add(std::string_view name, int64_t value);
  // Quote, backslash and control characters are escaped; every other byte is
  // copied as it is, so a UTF-8 text stays the same UTF-8 text.
  JsonObject& add(std::string_view name, std::string_view value);
  // An array of strings, each escaped as above.
  JsonObject& add(std::string_view name, const std::vector<std::string>& values);
  // The finished object, "{}" when nothing was added.
  std::string str() const { return body_ + "}"; }

 private:
  void addName(std::string_view name);
  std::string body_ = "{";
};

// The "mono" reply: {"mono":<tick count ms>,"sys":<wall clock ms since 1970>}.
std::string monoReply(int64_t mono, int64_t sys);

// The "info" reply, written by its fixed format with both values inserted
// as they are, unescaped: {"kind":"win","ver":"<ver>","wv2":"<wv2>"}.
std::string infoReply(std::string_view ver, std::string_view wv2);

}  // namespace tovira
