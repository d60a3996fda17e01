// A strict reader for the few JSON objects that reach the host from outside
// or from its own files: the page's remote source, the signature envelope of
// a remote document and the host's remote state. Each is one object whose
// members are strings, integers or arrays of strings, and nothing else is
// read: a nested object, a fraction, true/false/null, a repeated name or a
// byte after the object makes the whole text unreadable, so a hostile text
// can never mean something the checks after it did not see.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovira {

struct JsonValue {
  enum class Kind { String, Integer, StringList };
  Kind kind = Kind::String;
  std::string text;               // String
  int64_t number = 0;             // Integer: plain decimal, within int64
  std::vector<std::string> list;  // StringList
};

struct JsonMember {
  std::string name;
  JsonValue value;
};

// Bounds that keep a hostile text from costing more than a glance.
inline constexpr size_t kJsonMostMembers = 64;
inline constexpr size_t kJsonMostListItems = 64;

// The members in the order they stand; nothing when the text is not one such
// object (blanks around it allowed). Strings must be well-formed UTF-8, and
// their \u escapes pair surrogates; both become the UTF-8 they stand for.
std::optional<std::vector<JsonMember>> readFlatJson(std::string_view text);

// The member of that name, or nullptr.
const JsonValue* findMember(const std::vector<JsonMember>& members, std::string_view name);

}  // namespace tovira
