#include "sys/paths.h"

#include <gtest/gtest.h>

namespace tovira {
namespace {

TEST(JoinPath, NormalisesLikeWindows) {
  struct Case {
    const char* base;
    const char* part;
    const char* want;
  } cases[] = {
      {"C:\\Users\\A\\AppData\\Local", "Tovira", "C:\\Users\\A\\AppData\\Local\\Tovira"},
      {"C:\\Users\\A\\AppData\\Local\\", "Tovira", "C:\\Users\\A\\AppData\\Local\\Tovira"},
      {"C:\\Users\\\\A\\.\\AppData\\Local", "Tovira", "C:\\Users\\A\\AppData\\Local\\Tovira"},
      {"C:/Users/A/AppData/Local", "Tovira", "C:\\Users\\A\\AppData\\Local\\Tovira"},
      {"C:\\Users\\A\\Temp\\..\\AppData", "Tovira", "C:\\Users\\A\\AppData\\Tovira"},
      {"C:\\..\\..", "Tovira", "C:\\Tovira"},
      {"\\\\server\\share\\profile", "..\\..\\Tovira", "\\\\server\\share\\Tovira"},
      {"", "Tovira", "Tovira"},
      {"", ".\\Tovira\\", "Tovira"},
      {"relative\\dir", "..\\..\\..\\Tovira", "..\\Tovira"},
      {"C:\\Users\\محمد\\AppData\\Local", "Tovira", "C:\\Users\\محمد\\AppData\\Local\\Tovira"},
  };
  for (const auto& c : cases) EXPECT_EQ(joinPath(c.base, c.part), c.want) << c.base << " + " << c.part;
}

TEST(AppPaths, FolderLayoutUnderLocalAppData) {
  const AppPaths p = appPathsFrom("C:\\Users\\A\\AppData\\Local");
  EXPECT_EQ(p.installDir, "C:\\Users\\A\\AppData\\Local\\Tovira");
  EXPECT_EQ(p.appDir, "C:\\Users\\A\\AppData\\Local\\Tovira\\app");
  EXPECT_EQ(p.dataDir, "C:\\Users\\A\\AppData\\Local\\Tovira\\data");
}

TEST(AppPaths, EmptyLocalAppDataGivesPathsRelativeToTheWorkingFolder) {
  const AppPaths p = appPathsFrom("");
  EXPECT_EQ(p.installDir, "Tovira");
  EXPECT_EQ(p.appDir, "Tovira\\app");
  EXPECT_EQ(p.dataDir, "Tovira\\data");
}

}  // namespace
}  // namespace tovira

namespace tovira {
namespace {

TEST(DirectoryChain, ListsEachFolderToCreateOutermostFirst) {
  using V = std::vector<std::string>;
  EXPECT_EQ(directoryChain("C:\\Users\\A\\Tovira\\app"),
            (V{"C:\\Users", "C:\\Users\\A", "C:\\Users\\A\\Tovira", "C:\\Users\\A\\Tovira\\app"}));
  EXPECT_EQ(directoryChain("Tovira\\app"), (V{"Tovira", "Tovira\\app"}));
  EXPECT_EQ(directoryChain("\\\\server\\share\\Tovira"), (V{"\\\\server\\share\\Tovira"}));
  EXPECT_EQ(directoryChain("C:\\"), V{});
}

}  // namespace
}  // namespace tovira
