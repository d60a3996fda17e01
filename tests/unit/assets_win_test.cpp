// The asset archive inside the built Tovira.exe, read in place the way the
// program reads it, and unpacked.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "install/asset_archive_win.h"
#include "install/assets.h"
#include "install/build_marker.h"
#include "install/zip_reader.h"
#include "sys/winapi_win.h"
#include "test_support.h"

namespace tovira {
namespace {

namespace fs = std::filesystem;

// The repository's webapp/ as the tests under Wine see it (Wine's Z: is /).
fs::path webappFile(const std::string& rel) {
  return fs::path(wide(std::string("Z:") + TOVIRA_SOURCE_DIR + "/webapp/" + rel));
}

class ExeArchive : public ::testing::Test {
 protected:
  void SetUp() override {
    exe = LoadLibraryExW(wide(TOVIRA_EXE_PATH).c_str(), nullptr,
                         LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(exe, nullptr) << TOVIRA_EXE_PATH;
    const MaybeError err = assetArchiveIn(exe, bytes);
    ASSERT_FALSE(err) << errorText(*err);
  }
  void TearDown() override {
    if (exe) FreeLibrary(exe);
  }
  HMODULE exe = nullptr;
  std::string_view bytes;
};

TEST_F(ExeArchive, DeflateOnlyStartPageFirstNoFoldersNoComment) {
  ZipArchive a;
  ASSERT_FALSE(openZip(bytes, a));
  std::vector<std::string> names;
  for (const ZipEntry& e : a.entries) {
    names.push_back(e.name);
    EXPECT_EQ(e.method, kZipDeflate) << e.name;
    EXPECT_FALSE(isZipFolder(e)) << e.name;
  }
  EXPECT_EQ(names, (std::vector<std::string>{"index.html", "fonts/amiri-OFL.txt", "adhan.m4a", "adhan_short.m4a",
                                             "iqama_short.m4a"}));
  // No comment: the end record closes the bytes.
  ASSERT_GE(bytes.size(), 22u);
  EXPECT_EQ(bytes.substr(bytes.size() - 22, 4), std::string_view("PK\5\6", 4));
}

TEST_F(ExeArchive, UnpacksToTheWebappFiles) {
  test::TempDir dir;
  const std::string app = test::utf8(dir / "app");
  const MaybeError err = extractArchive(bytes, app);
  ASSERT_FALSE(err) << errorText(*err);
  EXPECT_GT(buildOf(test::readFile(dir / "app" / "index.html")), 0);
  // Byte for byte what webapp/ holds; the page carries its fonts, so no font
  // file ships beside it.
  for (const char* name : {"index.html", "fonts/amiri-OFL.txt", "adhan.m4a", "adhan_short.m4a", "iqama_short.m4a"}) {
    EXPECT_EQ(test::readFile(dir / "app" / name), test::readFile(webappFile(name))) << name;
  }
  std::vector<std::string> fonts;
  for (const auto& e : fs::directory_iterator(dir / "app" / "fonts")) fonts.push_back(e.path().filename().string());
  EXPECT_EQ(fonts, std::vector<std::string>{"amiri-OFL.txt"});
}

TEST(ExtractAssets, AProgramWithoutTheArchiveWritesNothing) {
  test::TempDir dir;
  const MaybeError err = extractAssets(test::utf8(dir / "app"));
  ASSERT_TRUE(err) << "this test program carries no asset archive";
  EXPECT_EQ(err->op, "find");
  EXPECT_FALSE(fs::exists(dir / "app"));
}

}  // namespace
}  // namespace tovira
