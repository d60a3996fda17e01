#include "bridge/message.h"

#include <gtest/gtest.h>

#include <limits>

namespace tovira {
namespace {

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

TEST(BridgeMessage, CutsIdCommandAndArgumentAsThePageSpecSays) {
  struct Case {
    std::string message, id, command, argument;
  } cases[] = {
      {"d7|hb", "d7", "hb", ""},
      {"hb", "", "hb", ""},                   // no "|": a heartbeat with an empty id
      {"|hb", "", "|hb", ""},                 // leading "|" does not split: ignored command
      {"d1|:hb", "d1", ":hb", ""},            // leading ":" of the rest does not split
      {"a:b|info", "a:b", "info", ""},        // an id may hold ":"
      {"d2|mono:xyz", "d2", "mono", "xyz"},   // the dispatcher ignores the argument
      {"d3|rot:2:1", "d3", "rot", "2:1"},     // only the first ":" splits
      {"x|y|hb", "x", "y|hb", ""},            // only the first "|" splits
      {"d1|HB", "d1", "HB", ""},              // commands are case-sensitive: ignored
      {"d1|hb ", "d1", "hb ", ""},            // the trailing blank stays: ignored
      {"d1|", "d1", "", ""},                  // empty command: ignored
      {"", "", "", ""},                       // a message that was not a string
      {"d9|update:12|x:y", "d9", "update", "12|x:y"},  // an argument may hold both
      {"d4|time:", "d4", "time", ""},
      {"||", "", "||", ""},
      {"d5|::", "d5", "::", ""},
      {"\xD8\xA8|\xD8\xAA:\xD8\xAB", "\xD8\xA8", "\xD8\xAA", "\xD8\xAB"},  // bytes, not characters
  };
  for (const auto& c : cases) {
    const Call call = parseMessage(c.message);
    EXPECT_EQ(call.id, c.id) << c.message;
    EXPECT_EQ(call.command, c.command) << c.message;
    EXPECT_EQ(call.argument, c.argument) << c.message;
  }
}

TEST(BridgeMessage, ArgumentIsSignedDecimalOrZeroAndSaturatesAtTheLimits) {
  struct Case {
    std::string text;
    int64_t value;
  } cases[] = {
      {"0", 0},
      {"2", 2},
      {"+2", 2},
      {"-2", -2},
      {"-0", 0},
      {"+0", 0},
      {"007", 7},
      {"", 0},
      {"+", 0},
      {"-", 0},
      {"+-1", 0},
      {"--1", 0},
      {" 1", 0},
      {"1 ", 0},
      {"2:1", 0},
      {"1e3", 0},
      {"0x10", 0},
      {"1.0", 0},
      {"abc", 0},
      {"\xD9\xA3", 0},  // an Arabic-Indic digit is not a decimal digit here
      {"9223372036854775807", kMax},
      {"9223372036854775808", kMax},
      {"-9223372036854775807", kMin + 1},
      {"-9223372036854775808", kMin},
      {"-9223372036854775809", kMin},
      {"+9223372036854775807", kMax},
      {"18446744073709551616", kMax},
      {"99999999999999999999999999999999999999", kMax},
      {"-99999999999999999999999999999999999999", kMin},
      {"000000000000000000000000000000000000042", 42},
      {"99999999999999999999999999999999999999x", 0},  // garbage after saturation still counts
  };
  for (const auto& c : cases) EXPECT_EQ(argInt(c.text), c.value) << '"' << c.text << '"';
}

TEST(RotArgument, OutsideZeroToThreeMeansZero) {
  struct Case {
    const char* arg;
    int64_t n;
  } cases[] = {{"0", 0}, {"1", 1}, {"3", 3}, {"+2", 2}, {"7", 0}, {"-1", 0}, {"x", 0}, {" 1", 0}, {"", 0},
               {"2:1", 0}, {"99999999999999999999", 0}};
  for (const auto& c : cases) EXPECT_EQ(rotationArgument(c.arg), c.n) << '"' << c.arg << '"';
}

}  // namespace
}  // namespace tovira
