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

TEST(AppPaths, OnlyTheExecutableInAFullPathInstallFolderIsTheInstalledCopy) {
  const struct {
    const char* localAppData;
    const char* exe;
    bool installed;
  } cases[] = {
      {"C:\\Users\\A\\AppData\\Local", "C:\\Users\\A\\AppData\\Local\\Tovira\\Tovira.exe", true},
      {"C:\\Users\\A\\AppData\\Local", "c:/users/a/appdata/local/tovira/TOVIRA.EXE", true},
      {"C:\\Users\\A\\AppData\\Local", "C:\\Users\\A\\Downloads\\Tovira.exe", false},
      {"C:\\Users\\A\\AppData\\Local", "C:\\Users\\A\\AppData\\Local\\Tovira\\Other.exe", false},
      {"C:\\Users\\A\\AppData\\Local", "", false},
      // Not a full path: the install folder would be wherever the program
      // was started, the download folder for one.
      {"", "C:\\Users\\A\\Downloads\\Tovira\\Tovira.exe", false},
      {"Local", "C:\\Users\\A\\Downloads\\Local\\Tovira\\Tovira.exe", false},
      {"Local", "Local\\Tovira\\Tovira.exe", false},
      {"\\Users\\A", "\\Users\\A\\Tovira\\Tovira.exe", false},
      {"\\\\server\\share", "\\\\server\\share\\Tovira\\Tovira.exe", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(isInstalledCopy(c.exe, appPathsFrom(c.localAppData)), c.installed) << c.localAppData << " | " << c.exe;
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
