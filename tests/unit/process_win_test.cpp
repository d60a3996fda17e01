// Command lines through the real parser, and runHidden against a recording
// stand-in tool: the arguments it reads, the window it is told to show, its
// streams, its exit code, and where it may be found.
#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "sys/command_line.h"
#include "sys/process_win.h"
#include "install/shortcut_script.h"
#include "sys/winapi_win.h"
#include "unit/test_support.h"

namespace tovira {
namespace {

const std::filesystem::path kRecorderDir = std::filesystem::path(TOVIRA_RECORD_DIR) / "args";

const std::vector<std::string> kAwkward = {
    "", " ", "a b", "\"", "\"\"", "\\", "\\\\", "a\\", "a b\\", "a b\\\\", "\\\"", "a\\\"b", "a\"b c", "\"a b\"",
    "\t", "tab\tin", "x\ny", "PID ne 4", R"(C:\Program Files\)", R"(\\srv\share\)", "/FI", "-Command",
    "كيوسك's \u2019 $x `; & |", shortcutScript(R"(C:\Users\kiosk's\AppData\Local\Tovira\Tovira.exe)")};

std::vector<std::string> parse(const std::string& line) {
  int argc = 0;
  LPWSTR* argv = CommandLineToArgvW(wide(line).c_str(), &argc);
  std::vector<std::string> out;
  for (int i = 0; i < argc; ++i) out.push_back(narrow(argv[i]));
  LocalFree(argv);
  return out;
}

TEST(CommandLineRoundTrip, TheStandardParserGivesEveryArgumentBack) {
  for (const std::string tool : {R"(C:\windows\system32\t.exe)", R"(C:\Program Files\my tools\t.exe)"}) {
    std::vector<std::string> want = {tool};
    want.insert(want.end(), kAwkward.begin(), kAwkward.end());
    EXPECT_EQ(parse(commandLine(tool, kAwkward)), want) << commandLine(tool, kAwkward);
    for (const std::string& a : kAwkward) {
      const std::vector<std::string> one = {tool, a, "next"};
      EXPECT_EQ(parse(commandLine(tool, {a, "next"})), one) << quoteArg(a);
    }
  }
}

// Sets an environment variable of this process for one test.
class EnvVar {
 public:
  EnvVar(const wchar_t* name, const std::wstring& value) : name_(name) {
    wchar_t buf[32768];
    const DWORD n = GetEnvironmentVariableW(name, buf, 32768);
    had_ = n > 0 && n < 32768;
    if (had_) old_.assign(buf, n);
    SetEnvironmentVariableW(name, value.c_str());
  }
  ~EnvVar() { SetEnvironmentVariableW(name_, had_ ? old_.c_str() : nullptr); }
  EnvVar(const EnvVar&) = delete;
  EnvVar& operator=(const EnvVar&) = delete;

 private:
  const wchar_t* name_;
  std::wstring old_;
  bool had_ = false;
};

struct Record {
  std::string cmdline;
  std::vector<std::string> args;
  unsigned long flags = 0, show = 99, console = 99, stdoutType = 0;
};

std::string unescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size()) {
      const char c = s[++i];
      out += c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c;
    } else {
      out += s[i];
    }
  }
  return out;
}

std::vector<Record> readRecords(const std::filesystem::path& file) {
  std::vector<Record> records;
  Record r;
  const std::string text = test::readFile(file);
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = text.find('\n', at);
    const std::string line = text.substr(at, end - at);
    at = end == std::string::npos ? text.size() : end + 1;
    const size_t eq = line.find('=');
    const std::string key = line.substr(0, eq), value = eq == std::string::npos ? "" : unescape(line.substr(eq + 1));
    if (key == "cmdline") r.cmdline = value;
    if (key == "arg") r.args.push_back(value);
    if (key == "flags") r.flags = std::stoul(value);
    if (key == "show") r.show = std::stoul(value);
    if (key == "console") r.console = std::stoul(value);
    if (key == "stdout") r.stdoutType = std::stoul(value);
    if (key == "end") records.push_back(std::exchange(r, Record{}));
  }
  return records;
}

class RunHidden : public ::testing::Test {
 protected:
  test::TempDir dir;
  std::filesystem::path recordFile = dir / "record.txt";
  EnvVar record{L"TOVIRA_RECORD_FILE", recordFile.wstring()};
  EnvVar exit{L"TOVIRA_RECORD_EXIT", L"0"};
};

TEST_F(RunHidden, GivesTheToolEveryArgumentUnchangedWithNoWindowAndNullStreams) {
  EnvVar path(L"PATH", L"C:\\nowhere;" + kRecorderDir.wstring());
  ASSERT_EQ(runHidden("record-args.exe", kAwkward), std::nullopt);
  const auto records = readRecords(recordFile);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].args, kAwkward);
  EXPECT_EQ(records[0].cmdline.rfind("\"" + test::utf8(kRecorderDir / "record-args.exe") + "\" ", 0), 0u)
      << records[0].cmdline;
  EXPECT_EQ(records[0].flags & (STARTF_USESHOWWINDOW | STARTF_USESTDHANDLES),
            unsigned(STARTF_USESHOWWINDOW | STARTF_USESTDHANDLES));
  EXPECT_EQ(records[0].show, unsigned(SW_HIDE));
  EXPECT_EQ(records[0].console, 0u) << "CREATE_NO_WINDOW gives the tool no console window";
  EXPECT_EQ(records[0].stdoutType, unsigned(FILE_TYPE_CHAR)) << "standard output is the null device";
}

TEST_F(RunHidden, ANonZeroExitCodeIsAnError) {
  EnvVar path(L"PATH", kRecorderDir.wstring());
  EnvVar code(L"TOVIRA_RECORD_EXIT", L"7");
  const MaybeError e = runHidden("record-args.exe", {"x"});
  ASSERT_TRUE(e.has_value());
  EXPECT_EQ(errorText(*e), "exit status 7");
  EXPECT_EQ(readRecords(recordFile).size(), 1u);
}

// A tool planted in the current folder (a download folder, say) is never run,
// whatever relative entries PATH holds.
TEST_F(RunHidden, NeverTakesTheToolFromTheCurrentFolder) {
  test::TempDir cwd;
  std::filesystem::copy_file(kRecorderDir / "record-args.exe", cwd / "planted.exe");
  std::filesystem::copy_file(kRecorderDir / "record-args.exe", cwd / "record-args.exe");
  wchar_t before[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, before);
  ASSERT_TRUE(SetCurrentDirectoryW(cwd.path().wstring().c_str()));
  {
    EnvVar path(L"PATH", L".;;.\\;" + kRecorderDir.wstring());
    const MaybeError missing = runHidden("planted.exe", {});
    ASSERT_TRUE(missing.has_value());
    EXPECT_EQ(missing->path, "planted.exe");
    EXPECT_FALSE(std::filesystem::exists(recordFile)) << "the planted tool ran";

    ASSERT_EQ(runHidden("record-args.exe", {}), std::nullopt);
    const auto records = readRecords(recordFile);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].cmdline, "\"" + test::utf8(kRecorderDir / "record-args.exe") + "\"");
  }
  SetCurrentDirectoryW(before);
}

TEST_F(RunHidden, AnEmptyPathFindsNothing) {
  EnvVar path(L"PATH", L"");
  EXPECT_TRUE(runHidden("record-args.exe", {}).has_value());
  EXPECT_FALSE(std::filesystem::exists(recordFile));
}

// Waits up to 10 s for done to hold: a started program takes its time.
bool within10s(const std::function<bool()>& done) {
  for (int i = 0; i < 200; ++i) {
    if (done()) return true;
    Sleep(50);
  }
  return done();
}

// A folder whose path is longer than the path limit, made through the
// long-path prefix; its ordinary path.
std::filesystem::path longFolder(const test::TempDir& dir) {
  std::filesystem::path p = dir.path();
  for (int i = 0; i < 4; ++i) p /= std::wstring(60, L'l');
  std::filesystem::create_directories(L"\\\\?\\" + p.wstring());
  return p;
}

TEST_F(RunHidden, StartProgramRefusesPathsPastTheLimitAndStartsOthers) {
  const std::filesystem::path deep = longFolder(dir);
  std::filesystem::copy_file(kRecorderDir / "record-args.exe", L"\\\\?\\" + (deep / "record-args.exe").wstring());
  const std::string recorder = test::utf8(kRecorderDir / "record-args.exe");
  const struct {
    std::string exe, workingDir;
  } refused[] = {{test::utf8(deep / "record-args.exe"), dir.str()},
                 {recorder, test::utf8(deep)},
                 {test::utf8(deep / "record-args.exe"), test::utf8(deep)}};
  for (const auto& c : refused) {
    const MaybeError e = startProgram(c.exe, c.workingDir);
    ASSERT_TRUE(e.has_value()) << c.exe << " in " << c.workingDir;
    EXPECT_EQ(e->code, unsigned(ERROR_FILENAME_EXCED_RANGE));
    EXPECT_EQ(e->op, "start");
    EXPECT_EQ(e->path, c.exe);
  }
  EXPECT_FALSE(std::filesystem::exists(recordFile)) << "nothing was started";
  // The process that asked is whole: it starts a program with short paths.
  ASSERT_EQ(startProgram(recorder, dir.str()), std::nullopt);
  EXPECT_TRUE(within10s([&] { return readRecords(recordFile).size() == 1; }));
}

}  // namespace
}  // namespace tovira
