#include "sys/log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "sys/paths.h"
#include "test_support.h"

namespace tovira {
namespace {

using test::readFile;
using test::TempDir;
using test::writeFile;

TEST(LogFormat, PlaceholdersTakeArgumentsInOrder) {
  EXPECT_EQ(formatLog("rotate %d failed: %d", {renderLogArg(1), renderLogArg(-2)}), "rotate 1 failed: -2");
  EXPECT_EQ(formatLog("started, wv2 %s", {renderLogArg("")}), "started, wv2 ");
  EXPECT_EQ(formatLog("installed from %s", {renderLogArg("C:\\Users\\محمد\\Downloads\\Tovira.exe")}),
            "installed from C:\\Users\\محمد\\Downloads\\Tovira.exe");
  EXPECT_EQ(formatLog("100%% %d", {renderLogArg(7)}), "100% 7");
  EXPECT_EQ(formatLog("line\nfeed %s", {renderLogArg("kept")}), "line\nfeed kept");
  EXPECT_EQ(formatLog("no arg %d.", {}), "no arg .");
  EXPECT_EQ(formatLog("trailing %", {}), "trailing %");
  EXPECT_EQ(formatLog("update rejected (build %d < %d)", {renderLogArg(int64_t{-9223372036854775807LL - 1}),
                                                          renderLogArg(uint32_t{4294967295u})}),
            "update rejected (build -9223372036854775808 < 4294967295)");
}

TEST(LogFormat, ErrorsPrintOperationAndPathBeforeTheSystemText) {
  Error file{"open", "C:\\Tovira\\app\\index.html", 5, "Access is denied."};
  EXPECT_EQ(formatLog("assets: %v", {renderLogArg(file)}), "assets: open C:\\Tovira\\app\\index.html: Access is denied.");
  EXPECT_EQ(formatLog("wv2 run: %v", {renderLogArg(makeError("winapi error #1223"))}), "wv2 run: winapi error #1223");
}

TEST(LogFormat, StampIsZeroPaddedWithOneBlank) {
  EXPECT_EQ(logStamp({2025, 3, 7, 18, 4, 9}), "2025-03-07 18:04:09 ");
  EXPECT_EQ(logStamp({999, 12, 31, 0, 0, 0}), "0999-12-31 00:00:00 ");
}

class LogFile : public ::testing::Test {
 protected:
  TempDir dir;
  std::filesystem::path log() const { return dir / "tovira.log"; }
  std::filesystem::path old() const { return dir / "tovira.log.old"; }
  std::string logPath() const { return joinPath(dir.str(), "tovira.log"); }
};

TEST_F(LogFile, WritesStampedUtf8LineWithCrLf) {
  setLogFolder(dir.str());
  logf("started, wv2 %s", "");
  logf("installed from %s", "C:\\مجلد\\Tovira.exe");
  const std::string text = readFile(log());
  const std::regex line(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d started, wv2 \r\n)"
                        R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d installed from C:\\مجلد\\Tovira\.exe\r\n)");
  EXPECT_TRUE(std::regex_match(text, line)) << text;
}

TEST_F(LogFile, FileOfExactlyTheLimitIsAppendedTo) {
  writeFile(log(), std::string(kLogLimitBytes, 'x'));
  appendLogLine(logPath(), "next\r\n");
  EXPECT_EQ(std::filesystem::file_size(log()), kLogLimitBytes + 6);
  EXPECT_FALSE(std::filesystem::exists(old()));
}

TEST_F(LogFile, OneByteOverTheLimitRotatesFirstAndReplacesOldGeneration) {
  const std::string full(kLogLimitBytes + 1, 'y');
  writeFile(log(), full);
  writeFile(old(), "the generation before");
  appendLogLine(logPath(), "first of the new file\r\n");
  EXPECT_EQ(readFile(old()), full);
  EXPECT_EQ(readFile(log()), "first of the new file\r\n");
}

TEST_F(LogFile, ALogThatCannotBeMovedAsideGrowsOnlyToTheHardLimitThenStartsAgain) {
  std::filesystem::create_directory(old());  // tovira.log.old cannot be replaced
  const std::string stamp = "2025-03-07 18:04:09 ";
  // Between the limits: the line goes to the oversized file, as when the old
  // generation is merely held open for a moment.
  writeFile(log(), std::string(kLogHardLimitBytes, 'x'));
  appendLogLine(logPath(), stamp + "still here\r\n");
  EXPECT_EQ(std::filesystem::file_size(log()), kLogHardLimitBytes + 32);
  // Past the hard limit: the file starts again and says why.
  appendLogLine(logPath(), stamp + "first of the new file\r\n");
  const std::string text = readFile(log());
  const std::regex restarted(stamp + R"(log restarted: rename .*tovira\.log: .+\r\n)" + stamp +
                             R"(first of the new file\r\n)");
  EXPECT_TRUE(std::regex_match(text, restarted)) << text;
  EXPECT_TRUE(std::filesystem::is_directory(old()));
}

TEST_F(LogFile, MissingFolderCreatesNothing) {
  const auto missing = dir / "no-such-folder";
  setLogFolder(test::utf8(missing));
  logf("embed failed");
  EXPECT_FALSE(std::filesystem::exists(missing));
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST_F(LogFile, ThreadsNeverInterleaveOrLoseLinesAcrossRotation) {
  setLogFolder(dir.str());
  // Long lines so that the run crosses the limit and rotation races with writers.
  static constexpr int kThreads = 8, kLines = 150;
  const std::string pad(300, '=');
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([t, &pad] {
      for (int i = 0; i < kLines; ++i) logf("thread %d line %d %s", t, i, pad);
    });
  for (auto& th : threads) th.join();

  const std::string all = readFile(old()) + readFile(log());
  const std::regex line(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d thread (\d+) line (\d+) =+)");
  std::set<std::pair<int, int>> seen;
  size_t start = 0;
  while (start < all.size()) {
    const size_t end = all.find("\r\n", start);
    ASSERT_NE(end, std::string::npos) << "unterminated line";
    std::smatch m;
    const std::string one = all.substr(start, end - start);
    ASSERT_TRUE(std::regex_match(one, m, line)) << "mangled line: " << one.substr(0, 80);
    EXPECT_TRUE(seen.insert({std::stoi(m[1]), std::stoi(m[2])}).second);
    start = end + 2;
  }
  // 1200 lines of about 340 bytes cross the limit once: both generations together hold every line.
  EXPECT_TRUE(std::filesystem::exists(old()));
  EXPECT_EQ(seen.size(), size_t{kThreads * kLines});
}

}  // namespace
}  // namespace tovira
