#include "sys/case_fold.h"
#include "sys/paths.h"

#include <gtest/gtest.h>

namespace tovira {
namespace {

constexpr char kTarget[] = R"(C:\Users\kiosk\AppData\Local\Tovira\Tovira.exe)";

struct PathCase {
  std::string running;
  bool same;
};

TEST(SamePath, IsLexicalAndIgnoresLetterCase) {
  const PathCase cases[] = {
      {kTarget, true},
      {R"(c:\users\KIOSK\appdata\local\tovira\TOVIRA.EXE)", true},
      {R"(C:/Users/kiosk/AppData/Local/Tovira/Tovira.exe)", true},
      {R"(C:\Users\\kiosk\AppData\\\Local\Tovira\Tovira.exe)", true},
      {R"(C:\Users\.\kiosk\AppData\Local\.\Tovira\Tovira.exe)", true},
      {R"(C:\Users\other\..\kiosk\AppData\Local\Tovira\Tovira.exe)", true},
      {R"(C:\Users\kiosk\AppData\Local\Tovira\Tovira.exe\)", true},
      {R"(C:\Users\kiosk\Downloads\Tovira.exe)", false},
      {R"(D:\Users\kiosk\AppData\Local\Tovira\Tovira.exe)", false},
      {R"(C:\Users\kiosk\AppData\Local\Tovira\Tovira.exe.old)", false},
      {R"(C:\Users\kiosk\AppData\Local\Tovira\app\..\Tovira2.exe)", false},
      {R"(C:\Users\kiosk\AppData\Local\Tovira\Tovira .exe)", false},
  };
  for (const auto& c : cases) EXPECT_EQ(samePath(c.running, kTarget), c.same) << c.running;
}

TEST(SamePath, FoldsLettersBeyondAscii) {
  EXPECT_TRUE(samePath(R"(C:\Users\ÉLODIE\Tovira.exe)", R"(c:\users\élodie\tovira.exe)"));
  EXPECT_TRUE(samePath(R"(C:\Users\ΣΟΦΊΑ\x)", R"(C:\Users\σοφία\x)"));
  EXPECT_TRUE(samePath(R"(C:\Users\АННА\x)", R"(C:\Users\анна\x)"));
  EXPECT_TRUE(samePath(R"(C:\Users\ՀԱՅ\x)", R"(C:\Users\հայ\x)"));
  EXPECT_TRUE(samePath(R"(C:\Users\ＫＩＯＳＫ\x)", R"(C:\Users\ｋｉｏｓｋ\x)"));
  // Arabic has no letter case: different letters stay different.
  EXPECT_TRUE(samePath(R"(C:\Users\مسجد\x)", R"(C:\Users\مسجد\x)"));
  EXPECT_FALSE(samePath(R"(C:\Users\مسجد\x)", R"(C:\Users\مسجدا\x)"));
  // Simple folding maps one letter to one letter: "ß" is not "ss".
  EXPECT_FALSE(samePath(R"(C:\Users\STRASSE\x)", R"(C:\Users\straße\x)"));
}

TEST(FoldCase, FollowsTheSimpleMappings) {
  const std::pair<char32_t, char32_t> cases[] = {
      {U'A', U'a'},         {U'z', U'z'},       {U'0', U'0'},         {U'\\', U'\\'},
      {U'\u00C9', U'\u00E9'}, {U'\u00DF', U'\u00DF'}, {U'\u1E9E', U'\u00DF'}, {U'\u0130', U'\u0130'},
      {U'\u03A3', U'\u03C3'}, {U'\u03C2', U'\u03C3'}, {U'\u0401', U'\u0451'}, {U'\u017F', U'\u0073'},
      {U'\u212A', U'\u006B'}, {U'\u0645', U'\u0645'}, {U'\U00010400', U'\U00010428'},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(foldCase(in), out) << static_cast<uint32_t>(in);
}

TEST(FoldCase, KeepsBytesThatAreNotUtf8) {
  EXPECT_EQ(foldCase(std::string("A\xFF" "B\xC3")), std::string("a\xFF" "b\xC3"));
  EXPECT_NE(foldCase(std::string("\xFF")), foldCase(std::string("\xFE")));
}

TEST(IsFullyQualified, OnlyDriveRootsAndUncPaths) {
  EXPECT_TRUE(isFullyQualified(R"(C:\Users\kiosk\AppData\Local\Tovira)"));
  EXPECT_TRUE(isFullyQualified("d:/x"));
  EXPECT_TRUE(isFullyQualified(R"(\\srv\share\x)"));
  EXPECT_FALSE(isFullyQualified("Tovira"));
  EXPECT_FALSE(isFullyQualified(""));
  EXPECT_FALSE(isFullyQualified(R"(C:Tovira)"));
  EXPECT_FALSE(isFullyQualified(R"(\Tovira)"));
  EXPECT_FALSE(isFullyQualified(R"(.\Tovira)"));
  EXPECT_FALSE(isFullyQualified(R"(\\\x)"));
}

}  // namespace
}  // namespace tovira
