#include "sys/command_line.h"

#include <gtest/gtest.h>

namespace tovira {
namespace {

struct QuoteCase {
  std::string arg, quoted;
};

TEST(QuoteArg, QuotesOnlyWhatTheParserWouldOtherwiseChange) {
  const QuoteCase cases[] = {
      {"", R"("")"},
      {"plain", "plain"},
      {"/F", "/F"},
      {"PID ne 42", R"("PID ne 42")"},
      {"a\tb", "\"a\tb\""},
      {"a\nb", "\"a\nb\""},
      {R"(say "hi")", R"("say \"hi\"")"},
      {R"(a"b)", R"(a\"b)"},
      {R"(")", R"(\")"},
      {R"(a\"b)", R"(a\\\"b)"},       // the backslash before a quote is doubled
      {R"(a\\"b)", R"(a\\\\\"b)"},    // so are two of them
      {R"(C:\dir\file)", R"(C:\dir\file)"},  // backslashes elsewhere stand as written
      {R"(C:\dir\)", R"(C:\dir\)"},          // at the end of a bare argument too
      {R"(C:\Program Files\)", R"("C:\Program Files\\")"},  // but not before a closing quote
      {R"(a b\\)", R"("a b\\\\")"},
      {R"(\\server\share\x y)", R"("\\server\share\x y")"},
      {"كيوسك 's", "\"كيوسك 's\""},
  };
  for (const auto& c : cases) EXPECT_EQ(quoteArg(c.arg), c.quoted) << c.arg;
}

TEST(CommandLine, EnclosesTheProgramAndQuotesEachArgument) {
  EXPECT_EQ(commandLine(R"(C:\windows\system32\taskkill.exe)", {"/F", "/IM", "Tovira.exe", "/FI", "PID ne 7"}),
            R"("C:\windows\system32\taskkill.exe" /F /IM Tovira.exe /FI "PID ne 7")");
  EXPECT_EQ(commandLine(R"(C:\Program Files\t.exe)", {"", "a b"}), R"("C:\Program Files\t.exe" "" "a b")");
  EXPECT_EQ(commandLine(R"(C:\t.exe)", {}), R"("C:\t.exe")");
}

TEST(ToolFolders, KeepsOnlyFullyQualifiedFoldersInOrder) {
  const std::string path = R"(C:\windows\system32;;.;bin;..\up;"C:\Program Files\x";\\srv\share\bin;C:;C:rel;)"
                           R"(\rooted;D:/fwd;C:\windows)";
  const std::vector<std::string> want = {R"(C:\windows\system32)", R"(C:\Program Files\x)", R"(\\srv\share\bin)",
                                         "D:/fwd", R"(C:\windows)"};
  EXPECT_EQ(toolFolders(path), want);
  EXPECT_TRUE(toolFolders("").empty());
  EXPECT_TRUE(toolFolders(".;;tools").empty());
}

}  // namespace
}  // namespace tovira
