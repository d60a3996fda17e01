#include <gtest/gtest.h>

#include <set>
#include <string>

#include "sys/winapi_win.h"

namespace tovira {
namespace {

TEST(SysErrorText, KnownCodesGiveTheSystemMessageWithoutLineBreak) {
  std::set<std::string> distinct;
  for (DWORD code : {DWORD{ERROR_FILE_NOT_FOUND}, DWORD{ERROR_ACCESS_DENIED}, DWORD{ERROR_ALREADY_EXISTS},
                     DWORD{ERROR_DISK_FULL}}) {
    const std::string text = sysErrorText(code);
    distinct.insert(text);
    EXPECT_FALSE(text.empty());
    EXPECT_EQ(text.find("winapi error"), std::string::npos) << code;
    EXPECT_NE(text.back(), '\n');
    EXPECT_NE(text.back(), '\r');
  }
  EXPECT_EQ(distinct.size(), 4u) << "each code has its own message";
}

TEST(SysErrorText, WinHttpCodesGiveWinHttpsOwnWordsNotABareNumber) {
  std::set<std::string> distinct;
  for (DWORD code : {DWORD{12002}, DWORD{12007}, DWORD{12029}, DWORD{12156}, DWORD{12175}}) {
    const std::string text = sysErrorText(code);
    distinct.insert(text);
    EXPECT_EQ(text.find("winapi error"), std::string::npos) << code << ": " << text;
    EXPECT_FALSE(text.empty());
    EXPECT_NE(text.back(), '\n');
  }
  EXPECT_EQ(distinct.size(), 5u);
  // A code in WinHTTP's range that it never uses is still unknown.
  EXPECT_EQ(sysErrorText(12199), "winapi error #12199");
}

TEST(SysErrorText, UnknownCodeGivesWinapiErrorAndTheNumber) {
  EXPECT_EQ(sysErrorText(0x2345678), "winapi error #36984440");
  EXPECT_EQ(sysErrorText(0xFFFFFFFF), "winapi error #4294967295");
}

TEST(SysErrorText, FileErrorsNameOperationAndPath) {
  const Error e = winError(ERROR_ACCESS_DENIED, "open", "C:\\مجلد\\tovira.log");
  EXPECT_EQ(errorText(e), "open C:\\مجلد\\tovira.log: " + sysErrorText(ERROR_ACCESS_DENIED));
  EXPECT_EQ(e.code, DWORD{ERROR_ACCESS_DENIED});
}

}  // namespace
}  // namespace tovira
