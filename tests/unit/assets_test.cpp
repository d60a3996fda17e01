#include "install/assets.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "sys/log.h"
#include "test_support.h"
#include "zip_maker.h"

namespace tovira {
namespace {

namespace fs = std::filesystem;
using test::makeZip;
using test::readFile;
using test::TempDir;
using test::writeFile;
using test::ZipItem;

std::string pageOf(const std::string& marker) {
  return "<!doctype html><html dir=\"rtl\"><script>" + marker + "</script><p>مواقيت</p></html>";
}

const std::string kEmbeddedPage = pageOf("var BUILD_N = 736;");
const std::string kFontA = std::string("wOFF\0\1\0\0 font a", 16);
const std::string kFontB = std::string(5000, 'b');
const std::string kSound = "stored sound bytes";

std::vector<ZipItem> appItems(const std::string& page = kEmbeddedPage) {
  return {{"index.html", page, 8}, {"fonts/a.woff", kFontA, 8}, {"fonts/b.woff", kFontB, 8}, {"sound.bin", kSound, 0}};
}

// Every file below root with its contents; folders map to "<dir>".
std::map<std::string, std::string> treeOf(const fs::path& root) {
  std::map<std::string, std::string> out;
  if (!fs::exists(root)) return out;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    std::string rel = test::utf8(fs::relative(e.path(), root).generic_u8string());
    out[rel] = e.is_directory() ? "<dir>" : readFile(e.path());
  }
  return out;
}

const std::map<std::string, std::string> kFullTree = {{"index.html", kEmbeddedPage},
                                                      {"fonts", "<dir>"},
                                                      {"fonts/a.woff", kFontA},
                                                      {"fonts/b.woff", kFontB},
                                                      {"sound.bin", kSound}};

class Extract : public ::testing::Test {
 protected:
  fs::path app() const { return dir / "app"; }
  std::string appDir() const { return test::utf8(app()); }
  MaybeError extract(const std::vector<ZipItem>& items) { return extractArchive(makeZip(items), appDir()); }
  void install(const std::string& rel, const std::string& bytes) {
    fs::create_directories((app() / rel).parent_path());
    writeFile(app() / rel, bytes);
  }
  TempDir dir;
};

std::string describe(const MaybeError& err) { return err ? errorText(*err) : "no error"; }

TEST_F(Extract, EmptyAppDirGetsEveryFileAndTheFontsFolder) {
  fs::create_directories(app());
  const MaybeError err = extract(appItems());
  ASSERT_FALSE(err) << describe(err);
  EXPECT_EQ(treeOf(app()), kFullTree);
}

TEST_F(Extract, MissingAppDirIsCreated) {
  ASSERT_FALSE(extract(appItems()));
  EXPECT_EQ(treeOf(app()), kFullTree);
}

TEST_F(Extract, SecondStartWritesNothingAndKeepsEveryFileTime) {
  ASSERT_FALSE(extract(appItems()));
  // Set every time well into the past, so that any rewrite would show.
  const auto past = fs::file_time_type::clock::now() - std::chrono::hours(30);
  std::map<std::string, fs::file_time_type> times;
  for (const auto& e : fs::recursive_directory_iterator(app())) {
    if (e.is_regular_file()) fs::last_write_time(e.path(), past);
  }
  for (const auto& e : fs::recursive_directory_iterator(app())) times[e.path().string()] = fs::last_write_time(e.path());

  ASSERT_FALSE(extract(appItems()));
  EXPECT_EQ(treeOf(app()), kFullTree);
  for (const auto& e : fs::recursive_directory_iterator(app()))
    EXPECT_EQ(fs::last_write_time(e.path()), times.at(e.path().string())) << e.path();
}

// The log's messages, stamps cut off.
std::vector<std::string> logLines(const fs::path& folder) {
  std::vector<std::string> lines;
  const std::string text = readFile(folder / "tovira.log");
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find("\r\n", at);
    lines.push_back(text.substr(at + 20, end - at - 20));
    at = end + 2;
  }
  return lines;
}

// An installed start page stays only while it is a page to trust (the
// carried page itself, or whole and signed by the product's key) and its
// build is at least the carried page's.
TEST_F(Extract, AnInstalledPageStaysOnlyWhenTrustedAndNotOlder) {
  using Lines = std::vector<std::string>;
  const std::string newer = pageOf("var BUILD_N = 740;");
  const std::string cutOff = newer.substr(0, newer.size() - 7);  // a replacement cut short by a power cut
  const struct Case {
    const char* what;
    std::string installed;
    std::optional<std::string> signature;  // index.html.sig beside it, if any
    bool withKey;
    bool replaced;
    Lines log;
  } cases[] = {
      {"signed, newer", newer, test::signatureOf(newer), true, false, {}},
      {"signed, same build", pageOf("var BUILD_N = 736;"), test::signatureOf(pageOf("var BUILD_N = 736;")), true,
       false, {}},
      {"signed, same build with a leading zero", pageOf("var BUILD_N = 0736;"),
       test::signatureOf(pageOf("var BUILD_N = 0736;")), true, false, {}},
      {"signed, older", pageOf("var BUILD_N = 700;"), test::signatureOf(pageOf("var BUILD_N = 700;")), true, true,
       {}},
      {"signed, no marker", pageOf("no marker here"), test::signatureOf(pageOf("no marker here")), true, true, {}},
      {"empty", "", std::nullopt, true, true, {}},
      {"the carried page itself, no signature", kEmbeddedPage, std::nullopt, true, false, {}},
      {"newer, no signature", newer, std::nullopt, true, true, {"start page not signed -> embedded page"}},
      {"newer, another page's signature", newer, test::signatureOf(kEmbeddedPage), true, true,
       {"start page not signed -> embedded page"}},
      {"newer, signed, but the build has no key", newer, test::signatureOf(newer), false, true,
       {"start page not signed -> embedded page"}},
      {"newer, signed, cut off", cutOff, test::signatureOf(cutOff), true, true,
       {"start page cut off -> embedded page"}},
  };
  for (const Case& c : cases) {
    TempDir own;
    setLogFolder(own.str());
    const fs::path app = own / "app";
    fs::create_directories(app);
    writeFile(app / "index.html", c.installed);
    if (c.signature) writeFile(app / "index.html.sig", *c.signature);
    const PageSignatureCheck check = c.withKey ? PageSignatureCheck(test::signedByTheKey) : PageSignatureCheck();
    const MaybeError err = extractArchive(makeZip(appItems()), test::utf8(app), systemFileOps(), check);
    setLogFolder("");
    ASSERT_FALSE(err) << describe(err);
    EXPECT_EQ(readFile(app / "index.html") == kEmbeddedPage, c.replaced || c.installed == kEmbeddedPage) << c.what;
    EXPECT_EQ(readFile(app / "index.html") == c.installed, !c.replaced) << c.what;
    EXPECT_EQ(logLines(own.path()), c.log) << c.what;
    EXPECT_FALSE(fs::exists(app / "index.html.tmp"));
    EXPECT_EQ(readFile(app / "fonts" / "a.woff"), kFontA);
  }
}

TEST_F(Extract, EmbeddedPageWithoutMarkerReplacesOnlyAnUntrustedPage) {
  const std::string unmarked = pageOf("no marker");
  for (const std::string& installed : {pageOf("also none"), pageOf("var BUILD_N = 3;")}) {
    TempDir own;
    writeFile(own / "index.html", installed);
    writeFile(own / "index.html.sig", test::signatureOf(installed));
    ASSERT_FALSE(extractArchive(makeZip(appItems(unmarked)), own.str(), systemFileOps(), test::signedByTheKey));
    EXPECT_EQ(readFile(own / "index.html"), installed) << "signed: kept";
    fs::remove(own / "index.html.sig");
    ASSERT_FALSE(extractArchive(makeZip(appItems(unmarked)), own.str(), systemFileOps(), test::signedByTheKey));
    EXPECT_EQ(readFile(own / "index.html"), unmarked) << "unsigned: replaced";
  }
  // With no page installed it is written all the same.
  ASSERT_FALSE(extract(appItems(unmarked)));
  EXPECT_EQ(readFile(app() / "index.html"), unmarked);
}

TEST_F(Extract, DeletedFontIsRestoredDamagedFontKept) {
  ASSERT_FALSE(extract(appItems()));
  fs::remove(app() / "fonts" / "a.woff");
  writeFile(app() / "fonts" / "b.woff", "damaged");
  ASSERT_FALSE(extract(appItems()));
  EXPECT_EQ(readFile(app() / "fonts" / "a.woff"), kFontA);
  EXPECT_EQ(readFile(app() / "fonts" / "b.woff"), "damaged");
}

// Every start unpacks: a file that stays must not even be inflated, or each
// start pays a checksum over the whole archive. A damaged entry shows which
// entries were opened: only those that are written, and the start page.
TEST_F(Extract, AStartWithEverythingInPlaceOpensOnlyTheStartPage) {
  const struct {
    const char* damaged;
    bool present;
    const char* error;  // nullptr: the damaged entry was never opened
  } cases[] = {
      {"fonts/b.woff", true, nullptr},
      {"fonts/b.woff", false, "unpack fonts/b.woff: checksum mismatch"},
      {"index.html", true, "unpack index.html: checksum mismatch"},
  };
  for (const auto& c : cases) {
    fs::remove_all(app());
    ASSERT_FALSE(extract(appItems()));
    if (!c.present) fs::remove(app() / c.damaged);
    std::vector<ZipItem> items = appItems();
    for (ZipItem& item : items) {
      if (item.name != c.damaged) continue;
      item.method = 0;  // stored, so that its bytes can be spoilt in place
      item.contents += "<spoilt>";
    }
    std::string zip = makeZip(items);
    zip[zip.find("<spoilt>")] = '!';  // the bytes no longer match the recorded CRC
    const MaybeError err = extractArchive(zip, appDir());
    if (c.error) {
      ASSERT_TRUE(err) << c.damaged;
      EXPECT_EQ(errorText(*err), c.error);
    } else {
      EXPECT_FALSE(err) << errorText(*err);
    }
  }
}

TEST_F(Extract, OnlyTheTopStartPageIsJudgedByBuild) {
  install("sub/index.html", pageOf("var BUILD_N = 1;"));
  std::vector<ZipItem> items = appItems();
  items.push_back({"sub/index.html", pageOf("var BUILD_N = 999;"), 8});
  ASSERT_FALSE(extract(items));
  EXPECT_EQ(readFile(app() / "sub" / "index.html"), pageOf("var BUILD_N = 1;"));
}

TEST_F(Extract, FilesTheArchiveDoesNotNameAreLeftAlone) {
  install("index.html.new", "candidate");
  install("index.html.bak", "backup");
  install("fonts/a.woff.tmp", "left by an earlier failure");
  install("notes.txt", "a user's file");
  ASSERT_FALSE(extract(appItems()));
  std::map<std::string, std::string> want = kFullTree;
  want["index.html.new"] = "candidate";
  want["index.html.bak"] = "backup";
  want["notes.txt"] = "a user's file";
  EXPECT_EQ(treeOf(app()), want) << "the .tmp of an earlier failure is overwritten and renamed into place";
}

TEST_F(Extract, AFolderWhereAFileGoesIsRemovedWhenEmptyElseMovedAsideAndEveryFileComes) {
  const struct {
    const char* what;
    std::vector<std::string> folders;  // made under app before the start
    std::map<std::string, std::string> extra;  // what is left beside the carried files
    std::vector<std::string> log;
  } cases[] = {
      {"a folder with a file in it as the page", {"index.html/kept"},
       {{"index.html.moved", "<dir>"}, {"index.html.moved/kept", "<dir>"}},
       {"assets: folder in the way moved to %/index.html.moved"}},
      {"an empty folder as the page", {"index.html"}, {}, {"assets: empty folder in the way removed: %/index.html"}},
      {"a folder as the page's temporary file", {"index.html.tmp/x"}, {{"index.html.tmp.moved", "<dir>"}, {"index.html.tmp.moved/x", "<dir>"}},
       {"assets: folder in the way moved to %/index.html.tmp.moved"}},
      {"a folder as a sound, and a name already taken beside it", {"sound.bin/x", "sound.bin.moved"},
       {{"sound.bin.moved", "<dir>"}, {"sound.bin.moved2", "<dir>"}, {"sound.bin.moved2/x", "<dir>"}},
       {"assets: folder in the way moved to %/sound.bin.moved2"}},
  };
  for (const auto& c : cases) {
    TempDir own;
    const fs::path app = own / "app";
    for (const std::string& f : c.folders) fs::create_directories(app / f);
    setLogFolder(own.str());
    EXPECT_FALSE(extractArchive(makeZip(appItems()), test::utf8(app))) << c.what;
    setLogFolder("");
    std::map<std::string, std::string> want = kFullTree;
    want.insert(c.extra.begin(), c.extra.end());
    EXPECT_EQ(treeOf(app), want) << c.what;
    std::vector<std::string> lines;
    const std::string text = readFile(own / "tovira.log");
    for (size_t at = 0; at < text.size();) {
      const size_t end = text.find("\r\n", at);
      std::string line = text.substr(at + 20, end - at - 20);
      std::string shown = test::utf8(app);  // as the program writes paths: "\\" between parts
      for (char& ch : shown) if (ch == '/') ch = '\\';
      const size_t where = line.find(shown);
      if (where != std::string::npos) line.replace(where, shown.size() + 1, "%/");
      lines.push_back(line);
      at = end + 2;
    }
    EXPECT_EQ(lines, c.log) << c.what;
  }
}

TEST_F(Extract, FolderEntriesCreateFolders) {
  ZipItem dosFolder{"media", "", 0, 0x0014, 0x10};
  ZipItem unixFolder{"images", "", 0, 0x0314, 040755u << 16};
  ZipItem named{"fonts/", "", 0};
  ASSERT_FALSE(extract({named, dosFolder, unixFolder, {"fonts/a.woff", kFontA, 8}}));
  EXPECT_EQ(treeOf(app()), (std::map<std::string, std::string>{
                               {"fonts", "<dir>"}, {"fonts/a.woff", kFontA}, {"media", "<dir>"}, {"images", "<dir>"}}));
}

TEST_F(Extract, EachFileOnItsOwnTheFirstFailureReturnedTheLaterOnesLogged) {
  std::string zip = makeZip({{"a.txt", "first", 0}, {"b.txt", "second", 0}, {"c.txt", "third", 0},
                             {"d.txt", "fourth", 0}, {"e.txt", "fifth", 0}});
  zip[zip.find("second")] = 'S';  // the central CRC no longer matches
  zip[zip.find("fourth")] = 'F';
  setLogFolder(dir.str());
  const MaybeError err = extractArchive(zip, appDir());
  setLogFolder("");
  ASSERT_TRUE(err);
  EXPECT_EQ(errorText(*err), "unpack b.txt: checksum mismatch");
  EXPECT_EQ(treeOf(app()), (std::map<std::string, std::string>{{"a.txt", "first"}, {"c.txt", "third"}, {"e.txt", "fifth"}}));
  const std::string log = readFile(dir / "tovira.log");
  EXPECT_NE(log.find(" assets: unpack d.txt: checksum mismatch\r\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("b.txt"), std::string::npos) << "the first failure is the caller's to log";
}

TEST_F(Extract, NoArchiveWritesNothing) {
  const MaybeError err = extractArchive("not a zip at all", appDir());
  ASSERT_TRUE(err);
  EXPECT_EQ(errorText(*err), "asset archive: no end of central directory");
  EXPECT_FALSE(fs::exists(app()));
}

TEST_F(Extract, NameOutsideTheAppFolderIsAnErrorAndWritesNothing) {
  for (const char* name : {"../evil.txt", "fonts/../../evil.txt", "..", "/evil.txt", "\\evil.txt",
                           "C:/evil.txt", "C:evil.txt", "a.woff:evil", "", ".", "fonts/.."}) {
    TempDir own;
    const fs::path app = own / "app";
    const MaybeError err = extractArchive(makeZip({{name, "evil", 0}, {"ok.txt", "fine", 0}}), test::utf8(app));
    ASSERT_TRUE(err) << name;
    EXPECT_EQ(err->op, "unpack") << name;
    EXPECT_EQ(err->path, name);
    EXPECT_EQ(treeOf(own.path()), (std::map<std::string, std::string>{})) << name;
  }
}

// File steps that refuse every write below the given folders, as a folder
// without write access (or a full disk) does.
FileOps refusingBelow(std::vector<std::string> folders) {
  FileOps ops = systemFileOps();
  const auto refused = [folders](const std::string& path) {
    // The steps get paths with "\\" between parts, the test's own may have "/".
    const auto slashed = [](std::string p) {
      for (char& ch : p)
        if (ch == '\\') ch = '/';
      return p;
    };
    for (const std::string& f : folders)
      if (slashed(path).starts_with(slashed(f))) return true;
    return false;
  };
  const FileOps real = systemFileOps();
  ops.makeFolder = [real, refused](const std::string& p) {
    if (!refused(p)) real.makeFolder(p);
  };
  ops.create = [real, refused](const std::string& p, FileSink& out) -> MaybeError {
    if (refused(p)) return Error{"open", p, 5, "Access is denied."};
    return real.create(p, out);
  };
  ops.writeNew = [real, refused](const std::string& p, std::string_view b) -> MaybeError {
    if (refused(p)) return Error{"open", p, 5, "Access is denied."};
    return real.writeNew(p, b);
  };
  return ops;
}

TEST(StartPageFolder, TheAppFolderWhileItHoldsThePageElseTheTemporaryOneWithALogLine) {
  const std::string zip = makeZip(appItems());
  const struct {
    const char* what;
    bool pageInApp;
    bool appRefused, tempRefused;
    bool servedFromTemp;
    const char* line;  // the log line, "" for none
  } cases[] = {
      {"a page in the app folder", true, true, true, false, ""},
      {"the app folder cannot be written", false, true, false, true,
       "start page served from the temporary folder %t: the app folder cannot hold it"},
      {"neither can be written", false, true, true, false,
       "start page: neither the app folder nor the temporary folder can hold it"},
  };
  for (const auto& c : cases) {
    TempDir own;
    const std::string app = test::utf8(own / "app"), temp = test::utf8(own / "temp" / "Tovira" / "app");
    if (c.pageInApp) {
      fs::create_directories(own / "app");
      writeFile(own / "app" / "index.html", kEmbeddedPage);
    }
    std::vector<std::string> refused;
    if (c.appRefused) refused.push_back(app);
    if (c.tempRefused) refused.push_back(temp);
    setLogFolder(own.str());
    const std::string got = startPageFolder(zip, app, temp, refusingBelow(refused));
    setLogFolder("");
    EXPECT_EQ(got, c.servedFromTemp ? temp : app) << c.what;
    if (c.servedFromTemp) EXPECT_EQ(treeOf(own / "temp" / "Tovira" / "app"), kFullTree) << c.what;
    std::string line = c.line;
    if (const size_t at = line.find("%t"); at != std::string::npos) line.replace(at, 2, temp);
    const std::string log = readFile(own / "tovira.log");
    if (line.empty()) {
      EXPECT_EQ(log, "") << c.what;
    } else {
      EXPECT_NE(log.find(" " + line + "\r\n"), std::string::npos) << c.what << "\n" << log;
    }
  }
}

TEST(AssetTarget, NamesInsideTheAppFolder) {
  const std::string app = "C:\\Users\\محمد\\AppData\\Local\\Tovira\\app";
  const struct {
    const char* name;
    const char* target;
  } cases[] = {
      {"index.html", "\\index.html"},
      {"fonts/amiri.woff", "\\fonts\\amiri.woff"},
      {"fonts//amiri.woff", "\\fonts\\amiri.woff"},
      {"./fonts/./amiri.woff", "\\fonts\\amiri.woff"},
      {"fonts/../index.html", "\\index.html"},
      {"fonts/", "\\fonts"},
      {"..index.html", "\\..index.html"},
  };
  for (const auto& c : cases) {
    std::string target;
    const MaybeError err = assetTarget(app, c.name, target);
    ASSERT_FALSE(err) << c.name << ": " << describe(err);
    EXPECT_EQ(target, app + c.target) << c.name;
  }
  std::string target = "stale";
  EXPECT_TRUE(assetTarget(app, "../app2/x", target));
  EXPECT_EQ(target, "") << "a sibling folder that shares the name's start is outside too";
  EXPECT_FALSE(assetTarget("Tovira\\app", "x", target));
  EXPECT_EQ(target, "Tovira\\app\\x");
}

}  // namespace
}  // namespace tovira
