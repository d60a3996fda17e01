#include "bridge/json_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tovira {
namespace {

// The members as one line of text, to compare whole readings in a table:
// name=s:"text", name=i:42, name=l:["a","b"].
std::string shown(const std::vector<JsonMember>& members) {
  std::string out;
  for (const JsonMember& m : members) {
    if (!out.empty()) out += ' ';
    out += m.name + '=';
    switch (m.value.kind) {
      case JsonValue::Kind::String: out += "s:\"" + m.value.text + '"'; break;
      case JsonValue::Kind::Integer: out += "i:" + std::to_string(m.value.number); break;
      case JsonValue::Kind::StringList:
        out += "l:[";
        for (size_t i = 0; i < m.value.list.size(); ++i) out += (i ? ",\"" : "\"") + m.value.list[i] + '"';
        out += ']';
        break;
    }
  }
  return out;
}

TEST(JsonReader, ReadsFlatObjectsOfStringsIntegersAndStringArrays) {
  struct Case {
    std::string text, members;
  } cases[] = {
      {"{}", ""},
      {" \t\r\n{ } \n", ""},
      {R"({"a":"x","b":-12,"c":["p","q"],"d":[]})", R"(a=s:"x" b=i:-12 c=l:["p","q"] d=l:[])"},
      {R"({"n":0,"m":9223372036854775807})", "n=i:0 m=i:9223372036854775807"},
      {R"({"e":"\"\\\/\b\f\n\r\t"})", "e=s:\"\"\\/\b\f\n\r\t\""},
      {R"({"u":"\u0041\u00e9\u0627\ud83d\ude00"})", "u=s:\"A\u00e9\u0627\U0001F600\""},
      {"{\"raw\":\"\u0627\u0644\u0641\u062c\u0631\"}", "raw=s:\"\u0627\u0644\u0641\u062c\u0631\""},
      {R"({"__proto__":"x"})", R"(__proto__=s:"x")"},  // a name like any other: the callers know theirs
  };
  for (const Case& c : cases) {
    const auto got = readFlatJson(c.text);
    ASSERT_TRUE(got) << c.text;
    EXPECT_EQ(shown(*got), c.members) << c.text;
  }
}

TEST(JsonReader, RefusesEverythingElseWhole) {
  const std::string refused[] = {
      "",
      "[]",
      "\"s\"",
      "{",
      R"({"a":"x",})",
      R"({"a":"x"} {})",
      R"({"a":"x"}x)",
      R"({"a":"x","a":"y"})",        // a repeated name could mean either
      R"({"a":{"b":"c"}})",          // nesting
      R"({"a":[["x"]]})",
      R"({"a":[1]})",                // arrays hold strings only
      R"({"a":true})",
      R"({"a":null})",
      R"({"a":1.5})",
      R"({"a":1e3})",
      R"({"a":01})",
      R"({"a":-})",
      R"({"a":99999999999999999999})",  // beyond int64
      R"({a:"x"})",
      R"({'a':'x'})",
      "{\"a\":\"line\nbreak\"}",     // raw control character
      R"({"a":"\x41"})",
      R"({"a":"\ud83d"})",           // lone high surrogate
      R"({"a":"\ude00"})",           // lone low surrogate
      R"({"a":"\ud83d\u0041"})",
      R"({"a":"\u12"})",
      "{\"a\":\"\xC0\xAF\"}",        // overlong UTF-8
      "{\"a\":\"\xED\xA0\x80\"}",    // an encoded surrogate
      "{\"a\":\"\xFF\"}",
      R"({"a":"unterminated)",
  };
  for (const std::string& text : refused) EXPECT_FALSE(readFlatJson(text)) << text;
}

TEST(JsonReader, BoundsMembersAndListItems) {
  const auto object = [](size_t members, size_t items) {
    std::string t = "{";
    for (size_t i = 0; i < members; ++i) t += (i ? ",\"m" : "\"m") + std::to_string(i) + "\":1";
    t += std::string(members ? "," : "") + "\"list\":[";
    for (size_t i = 0; i < items; ++i) t += i ? ",\"x\"" : "\"x\"";
    return t + "]}";
  };
  EXPECT_TRUE(readFlatJson(object(kJsonMostMembers - 1, kJsonMostListItems)));
  EXPECT_FALSE(readFlatJson(object(kJsonMostMembers, 1)));
  EXPECT_FALSE(readFlatJson(object(1, kJsonMostListItems + 1)));
}

TEST(JsonReader, FindMemberByExactName) {
  const auto got = readFlatJson(R"({"kind":"json","Kind":"sheet"})");
  ASSERT_TRUE(got);
  ASSERT_TRUE(findMember(*got, "kind"));
  EXPECT_EQ(findMember(*got, "kind")->text, "json");
  EXPECT_EQ(findMember(*got, "Kind")->text, "sheet");
  EXPECT_EQ(findMember(*got, "urls"), nullptr);
}

}  // namespace
}  // namespace tovira
