// The program's registry value against the real registry of the test prefix.
#include <gtest/gtest.h>

#include <string>

#include "sys/handle_win.h"
#include "window/registry_win.h"

namespace tovira {
namespace {

constexpr wchar_t kKey[] = L"Software\\Tovira";

void store(const wchar_t* name, DWORD type, const std::string& bytes) {
  HKEY raw = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &raw, nullptr),
            ERROR_SUCCESS);
  UniqueKey k(raw);
  ASSERT_EQ(RegSetValueExW(k.get(), name, 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                           static_cast<DWORD>(bytes.size())),
            ERROR_SUCCESS);
}

// Each case uses a value name of its own, so the cases never disturb one another.
TEST(Registry, ReadsEveryValueTypeTheWayTheProgramCounts) {
  using std::string;
  struct Case {
    const wchar_t* name;
    DWORD type;
    string bytes;
    std::optional<uint32_t> value;
  } cases[] = {
      {L"test-dword", REG_DWORD, string("\x03\x00\x00\x00", 4), 3u},
      {L"test-qword", REG_QWORD, string("\x01\x00\x00\x00\x07\x00\x00\x00", 8), 1u},
      {L"test-sz", REG_SZ, string("3\0\0\0", 4), std::nullopt},
      {L"test-binary", REG_BINARY, string("\x02\x00\x00\x00", 4), std::nullopt},
      {L"test-short", REG_DWORD, string("\x02\x00", 2), std::nullopt},
      {L"test-long-binary", REG_BINARY, string(64, '\x01'), std::nullopt},
  };
  for (const auto& c : cases) {
    store(c.name, c.type, c.bytes);
    const std::wstring w(c.name);
    EXPECT_EQ(regGetDWORD(std::string(w.begin(), w.end())), c.value) << std::string(w.begin(), w.end());
  }
  EXPECT_EQ(regGetDWORD("test-missing"), std::nullopt);
  HKEY raw = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kKey, 0, KEY_SET_VALUE, &raw), ERROR_SUCCESS);
  UniqueKey k(raw);
  for (const auto& c : cases) RegDeleteValueW(k.get(), c.name);
}

TEST(Registry, WritesADwordThatReadsBack) {
  regSetDWORD("test-written", 2);
  EXPECT_EQ(regGetDWORD("test-written"), 2u);
  regSetDWORD("test-written", 0xFFFFFFFF);
  EXPECT_EQ(regGetDWORD("test-written"), 0xFFFFFFFFu);
  HKEY raw = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kKey, 0, KEY_QUERY_VALUE, &raw), ERROR_SUCCESS);
  UniqueKey k(raw);
  DWORD type = 0, size = 0;
  RegQueryValueExW(k.get(), L"test-written", nullptr, &type, nullptr, &size);
  EXPECT_EQ(type, DWORD{REG_DWORD});
  EXPECT_EQ(size, 4u);
  RegDeleteValueW(k.get(), L"test-written");
}

}  // namespace
}  // namespace tovira
