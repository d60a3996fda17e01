// The resources of the built Tovira.exe, read the way Windows reads them.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "sys/winapi_win.h"

namespace tovira {
namespace {

constexpr WORD kEnglishUs = 1033;

#pragma pack(push, 2)
struct GroupIconEntry {  // one image in an RT_GROUP_ICON directory
  BYTE width, height, colours, reserved;
  WORD planes, bitCount;
  DWORD bytes;
  WORD id;
};
#pragma pack(pop)
static_assert(sizeof(GroupIconEntry) == 14);

class ExeResources : public ::testing::Test {
 protected:
  void SetUp() override {
    exe = LoadLibraryExW(wide(TOVIRA_EXE_PATH).c_str(), nullptr,
                         LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(exe, nullptr) << TOVIRA_EXE_PATH;
  }
  void TearDown() override {
    if (exe) FreeLibrary(exe);
  }
  std::string bytesOf(LPCWSTR type, WORD id) {
    HRSRC r = FindResourceExW(exe, type, MAKEINTRESOURCEW(id), kEnglishUs);
    if (!r) return {};
    const void* p = LockResource(LoadResource(exe, r));
    return std::string(static_cast<const char*>(p), SizeofResource(exe, r));
  }
  HMODULE exe = nullptr;
};

BOOL CALLBACK addType(HMODULE, LPWSTR type, LONG_PTR types) {
  if (IS_INTRESOURCE(type)) reinterpret_cast<std::set<ULONG_PTR>*>(types)->insert(reinterpret_cast<ULONG_PTR>(type));
  return TRUE;
}

BOOL CALLBACK addName(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR names) {
  reinterpret_cast<std::set<ULONG_PTR>*>(names)->insert(reinterpret_cast<ULONG_PTR>(name));
  return TRUE;
}

TEST_F(ExeResources, ManifestIconsAndNoVersionResource) {
  std::set<ULONG_PTR> types;
  EnumResourceTypesW(exe, addType, reinterpret_cast<LONG_PTR>(&types));
  EXPECT_EQ(types, (std::set<ULONG_PTR>{3 /*RT_ICON*/, 10 /*RT_RCDATA*/, 14 /*RT_GROUP_ICON*/, 24 /*RT_MANIFEST*/}));
  std::set<ULONG_PTR> groups;
  EnumResourceNamesW(exe, MAKEINTRESOURCEW(14), addName, reinterpret_cast<LONG_PTR>(&groups));
  EXPECT_EQ(groups, std::set<ULONG_PTR>{2}) << "one icon group, id 2: icon index 0 for the shortcuts";
}

TEST_F(ExeResources, ManifestRunsAsInvokerOnWindows10PerMonitorAware) {
  const std::string m = bytesOf(MAKEINTRESOURCEW(24), 1);
  ASSERT_FALSE(m.empty()) << "RT_MANIFEST 1 in language 1033";
  for (const char* needle : {
           R"(<assemblyIdentity name="Tovira.PrayerTimes" version="1.0.0.0" processorArchitecture="*" type="win32"/>)",
           R"(<requestedExecutionLevel level="asInvoker" uiAccess="false"/>)",
           R"(<supportedOS Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"/>)",
           R"(<dpiAware xmlns="http://schemas.microsoft.com/SMI/2005/WindowsSettings">true/pm</dpiAware>)",
           R"(<dpiAwareness xmlns="http://schemas.microsoft.com/SMI/2016/WindowsSettings">PerMonitorV2</dpiAwareness>)"})
    EXPECT_NE(m.find(needle), std::string::npos) << needle;
  size_t supported = 0;
  for (size_t at = m.find("<supportedOS"); at != std::string::npos; at = m.find("<supportedOS", at + 1)) ++supported;
  EXPECT_EQ(supported, 1u);
}

TEST_F(ExeResources, IconGroupHoldsSevenPngImagesWithIds3To9) {
  const std::string group = bytesOf(MAKEINTRESOURCEW(14), 2);
  ASSERT_EQ(group.size(), 6u + 7 * sizeof(GroupIconEntry));
  WORD header[3];
  std::memcpy(header, group.data(), sizeof header);
  EXPECT_EQ(header[0], 0);
  EXPECT_EQ(header[1], 1);  // icons, not cursors
  ASSERT_EQ(header[2], 7);
  const int sizes[] = {16, 24, 32, 48, 64, 128, 256};
  for (int i = 0; i < 7; ++i) {
    GroupIconEntry e;
    std::memcpy(&e, group.data() + 6 + i * sizeof e, sizeof e);
    const int side = e.width == 0 ? 256 : e.width;
    EXPECT_EQ(side, sizes[i]);
    EXPECT_EQ(e.height, e.width);
    EXPECT_EQ(e.bitCount, 32);
    EXPECT_EQ(e.planes, 1);
    EXPECT_EQ(e.id, 3 + i);

    const std::string png = bytesOf(MAKEINTRESOURCEW(3), e.id);
    ASSERT_EQ(png.size(), e.bytes) << "image " << e.id;
    ASSERT_GT(png.size(), 33u);
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    const auto be32 = [&](size_t at) {
      const auto* b = reinterpret_cast<const unsigned char*>(png.data() + at);
      return (b[0] << 24) | (b[1] << 16) | (b[2] << 8) | b[3];
    };
    EXPECT_EQ(png.substr(12, 4), "IHDR");
    EXPECT_EQ(be32(16), side);
    EXPECT_EQ(be32(20), side);
    EXPECT_EQ(png[24], 8);  // bits per channel
    EXPECT_EQ(png[25], 6);  // RGBA: 32 bits per pixel
  }
}

}  // namespace
}  // namespace tovira
