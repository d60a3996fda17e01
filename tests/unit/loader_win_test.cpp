// The built-in search for an installed runtime, against the real registry
// and real folders of the test prefix.
#include <gtest/gtest.h>

#include <filesystem>

#include "sys/handle_win.h"
#include "sys/winapi_win.h"
#include "test_support.h"
#include "webview/loader_win.h"
#include "webview/runtime_search.h"

namespace tovira {
namespace {

struct Hive {
  HKEY root;
  REGSAM view;
};
const Hive kMachine{HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY};
const Hive kUser{HKEY_CURRENT_USER, 0};

std::wstring clientKey(int channel) {
  return L"Software\\Microsoft\\EdgeUpdate\\ClientState\\" + wide(kRuntimeChannels[channel].clientGuid);
}

void clearAll() {
  for (const Hive& h : {kMachine, kUser})
    for (int c = 0; c < 4; ++c) RegDeleteKeyExW(h.root, clientKey(c).c_str(), h.view, 0);
}

void record(const Hive& h, int channel, const std::wstring& folder) {
  HKEY raw = nullptr;
  ASSERT_EQ(RegCreateKeyExW(h.root, clientKey(channel).c_str(), 0, nullptr, 0, KEY_SET_VALUE | h.view, nullptr, &raw,
                            nullptr),
            ERROR_SUCCESS);
  UniqueKey k(raw);
  ASSERT_EQ(RegSetValueExW(k.get(), L"EBWebView", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                           static_cast<DWORD>((folder.size() + 1) * sizeof(wchar_t))),
            ERROR_SUCCESS);
}

// A runtime folder named for its version; withDll puts the runtime's DLL where a host looks for it.
std::wstring runtimeFolder(const test::TempDir& dir, const std::string& version, bool withDll) {
  const auto folder = dir / version;
  std::filesystem::create_directories(folder / "EBWebView" / "x64");
  if (withDll) test::writeFile(folder / "EBWebView" / "x64" / "EmbeddedBrowserWebView.dll", "MZ");
  return wide(test::utf8(folder));
}

// One test, run in sequence, because every case shares the prefix's registry.
TEST(InstalledRuntime, FoundThroughTheUpdaterRecordsInPreferenceOrder) {
  test::TempDir dir;
  const auto v120 = runtimeFolder(dir, "120.0.2210.91", true);
  const auto v121 = runtimeFolder(dir, "121.0.1.5", true);
  const auto noDll = runtimeFolder(dir, "122.0.0.1", false);
  const auto zero = runtimeFolder(dir, "0.0.0.0", true);

  struct Recorded {
    Hive hive;
    int channel;
    std::wstring folder;
  };
  struct Case {
    const char* name;
    std::vector<Recorded> records;
    const char* version;  // nullptr: none found
  } cases[] = {
      {"nothing recorded", {}, nullptr},
      {"per user", {{kUser, 0, v120}}, "120.0.2210.91"},
      {"machine-wide", {{kMachine, 0, v121}}, "121.0.1.5"},
      {"machine-wide before per user", {{kUser, 0, v120}, {kMachine, 0, v121}}, "121.0.1.5"},
      {"a record whose DLL is gone is passed over", {{kMachine, 0, noDll}, {kUser, 0, v120}}, "120.0.2210.91"},
      {"an uninstall's 0.0.0.0 is passed over", {{kMachine, 0, zero}}, nullptr},
      {"stable before beta", {{kMachine, 1, v121}, {kUser, 0, v120}}, "120.0.2210.91"},
      {"beta names its channel", {{kUser, 1, v121}}, "121.0.1.5 beta"},
      {"missing folder", {{kUser, 0, L"C:\\no\\such\\folder\\130.0.0.1"}}, nullptr},
  };
  for (const Case& c : cases) {
    clearAll();
    for (const Recorded& r : c.records) record(r.hive, r.channel, r.folder);
    const auto found = findInstalledRuntime();
    if (c.version) {
      ASSERT_TRUE(found.has_value()) << c.name;
      EXPECT_EQ(found->version, c.version) << c.name;
    } else {
      EXPECT_FALSE(found.has_value()) << c.name;
    }
  }
  clearAll();
}

}  // namespace
}  // namespace tovira
