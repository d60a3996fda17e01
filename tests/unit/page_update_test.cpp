#include "bridge/page_update.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "sys/log.h"
#include "test_support.h"

namespace tovira {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::writeFile;

constexpr int64_t kMiB = 1048576;
const std::string kSite = "https://localhost:11444";
const std::string kPageUrl = kSite + "/app/index.html?v=100";
const std::string kSignatureUrl = kSite + "/app/index.html.sig?v=100";
const std::string kOldPage = "<html>the installed page BUILD_N = 90;</html>";

// A page of exactly size bytes carrying build n, closed with "</html>" or
// cut off before it.
std::string page(int64_t n, int64_t size, bool closed = true) {
  std::string head = "<html><script>var BUILD_N = " + std::to_string(n) + ";</script>";
  const std::string tail = closed ? "</html>" : "</body>";
  head.append(static_cast<size_t>(size) - head.size() - tail.size(), 'x');
  return head + tail;
}

using test::signatureOf;
using test::signedByTheKey;

// What the site serves at one URL: a status and a body, or no response.
struct Answer {
  MaybeError error;
  uint32_t status = 200;
  std::string body;
};
Answer ok(std::string body) { return Answer{std::nullopt, 200, std::move(body)}; }
Answer status(uint32_t code) { return Answer{std::nullopt, code, "not this"}; }
Answer failure(std::string text) { return Answer{makeError(std::move(text)), 0, {}}; }

// The files of an app folder by name, for comparing whole states.
std::map<std::string, std::string> filesIn(const fs::path& dir) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) out[test::utf8(e.path().filename())] = readFile(e.path());
  return out;
}

// An app folder, the log beside it, the site's answers by URL and the URLs
// asked for. Downloads go through the real downloadWith and files.
struct Rig {
  test::TempDir dir;
  fs::path app = dir / "app";
  std::vector<std::string> asked;
  FileOps files = systemFileOps();
  std::map<std::string, Answer> site;
  PageSignatureCheck check = signedByTheKey;
  int64_t maxPageBytes = 2 * kMiB;
  int64_t clock = 1000000;           // the test's own milliseconds
  int64_t spentPerDownload = 0;      // how far each download moves them
  std::vector<int64_t> limits;       // the limit each download was given

  Rig() {
    fs::create_directories(app);
    setLogFolder(dir.str());
  }
  ~Rig() { setLogFolder(""); }

  // The site serves the page and, beside it, its signature.
  void serveSigned(const std::string& body) {
    site[kPageUrl] = ok(body);
    site[kSignatureUrl] = ok(signatureOf(body));
  }

  std::string update(int64_t n) {
    const FetchFn fetch = [this](const std::string& url, const FetchSink& sink) -> MaybeError {
      asked.push_back(url);
      const auto it = site.find(url);
      const Answer a = it == site.end() ? status(404) : it->second;
      if (a.error) return a.error;
      if (sink.head(a.status, static_cast<int64_t>(a.body.size())) && !a.body.empty() && !sink.body(a.body))
        return makeError("stopped by the receiver");
      return std::nullopt;
    };
    PageUpdateEnv env{test::utf8(app), kSite,
                      [this, fetch](const std::string& url, const std::string& path, int64_t minLen, int64_t maxLen,
                                    int64_t limitMs) {
                        limits.push_back(limitMs);
                        clock += spentPerDownload;
                        return downloadWith(url, path, minLen, maxLen, fetch, files);
                      },
                      files};
    env.signedByProduct = check;
    env.maxPageBytes = maxPageBytes;
    env.clockMs = [this] { return clock; };
    return updatePage(n, env);
  }

  // The log's messages, stamps cut off.
  std::vector<std::string> log() const {
    std::vector<std::string> lines;
    const std::string text = readFile(dir / "tovira.log");
    for (size_t at = 0; at < text.size();) {
      const size_t end = text.find("\r\n", at);
      lines.push_back(text.substr(at + 20, end - at - 20));  // "YYYY-MM-DD HH:MM:SS "
      at = end + 2;
    }
    return lines;
  }
};

using Files = std::map<std::string, std::string>;
using Lines = std::vector<std::string>;

TEST(UpdatePage, EachAnswerOfTheSiteEndsAsTheTableSays) {
  const std::string exact = page(100, kMiB);
  const std::string higher = page(150, kMiB + 10);
  const std::string quoting = page(99999, kMiB);  // any page that merely quotes a high marker
  const std::string both = "update download: http 404";
  const Files untouched{{"index.html", kOldPage}, {"index.html.sig", signatureOf(kOldPage)}};
  const Lines pageOnly{kPageUrl};
  const Lines pageAndSignature{kPageUrl, kSignatureUrl};
  const struct Case {
    const char* what;
    std::map<std::string, Answer> site;
    const char* reply;
    Lines asked;
    Lines log;
    Files after;
  } cases[] = {
      {"transport failure", {{kPageUrl, failure("connection refused")}}, "err", pageOnly,
       {"update download: connection refused"}, untouched},
      {"not modified", {{kPageUrl, status(304)}}, "err", pageOnly, {"update download: http 304"}, untouched},
      {"partial content", {{kPageUrl, Answer{std::nullopt, 206, exact}}}, "err", pageOnly,
       {"update download: http 206"}, untouched},
      {"one byte short", {{kPageUrl, ok(page(500, kMiB - 1))}}, "err", pageOnly,
       {"update download: short file 1048575"}, untouched},
      {"larger than a page may be", {{kPageUrl, ok(page(500, 2 * kMiB + 1))}}, "err", pageOnly,
       {"update download: too large (over 2097152 bytes)"}, untouched},
      {"no signature beside the page", {{kPageUrl, ok(exact)}}, "err", pageAndSignature, {both}, untouched},
      {"an empty signature", {{kPageUrl, ok(exact)}, {kSignatureUrl, ok("")}}, "err", pageAndSignature,
       {"update download: short file 0"}, untouched},
      {"a signature longer than any", {{kPageUrl, ok(exact)}, {kSignatureUrl, ok(std::string(1025, 's'))}}, "err",
       pageAndSignature, {"update download: too large (over 1024 bytes)"}, untouched},
      {"unsigned page quoting a high marker", {{kPageUrl, ok(quoting)}, {kSignatureUrl, ok("forged")}}, "err",
       pageAndSignature, {"update rejected (not signed by the product's key)"}, untouched},
      {"another page's signature", {{kPageUrl, ok(quoting)}, {kSignatureUrl, ok(signatureOf(exact))}}, "err",
       pageAndSignature, {"update rejected (not signed by the product's key)"}, untouched},
      {"signed, build equal, exactly 1 MiB", {{kPageUrl, ok(exact)}, {kSignatureUrl, ok(signatureOf(exact))}}, "ok",
       pageAndSignature, {"page updated to 100"},
       {{"index.html", exact},
        {"index.html.sig", signatureOf(exact)},
        {"index.html.bak", kOldPage},
        {"index.html.sig.bak", signatureOf(kOldPage)},
        {"index.html.trial", "1 100"}}},
      {"signed, build higher: the log names the build asked for",
       {{kPageUrl, ok(higher)}, {kSignatureUrl, ok(signatureOf(higher))}}, "ok", pageAndSignature,
       {"page updated to 100"},
       {{"index.html", higher},
        {"index.html.sig", signatureOf(higher)},
        {"index.html.bak", kOldPage},
        {"index.html.sig.bak", signatureOf(kOldPage)},
        {"index.html.trial", "1 150"}}},
      {"signed, build one below", {{kPageUrl, ok(page(99, kMiB))}, {kSignatureUrl, ok(signatureOf(page(99, kMiB)))}},
       "err", pageAndSignature, {"update rejected (build 99 < 100)"}, untouched},
      {"signed, cut off before the closing tag",
       {{kPageUrl, ok(page(500, kMiB, false))}, {kSignatureUrl, ok(signatureOf(page(500, kMiB, false)))}}, "err",
       pageAndSignature, {"update rejected (no </html>)"}, untouched},
      {"signed, no build marker",
       {{kPageUrl, ok(std::string(kMiB, 'x') + "</html>")},
        {kSignatureUrl, ok(signatureOf(std::string(kMiB, 'x') + "</html>"))}},
       "err", pageAndSignature, {"update rejected (build 0 < 100)"}, untouched},
  };
  for (const Case& c : cases) {
    Rig rig;
    writeFile(rig.app / "index.html", kOldPage);
    writeFile(rig.app / "index.html.sig", signatureOf(kOldPage));
    rig.site = c.site;
    EXPECT_EQ(rig.update(100), c.reply) << c.what;
    EXPECT_EQ(rig.asked, c.asked) << c.what;
    EXPECT_EQ(rig.log(), c.log) << c.what;
    EXPECT_EQ(filesIn(rig.app), c.after) << c.what;
  }
}

TEST(UpdatePage, ThePageAndItsSignatureShareOneDownloadLimit) {
  const struct {
    int64_t spent;
    std::vector<int64_t> limits;
    const char* reply;
  } cases[] = {
      {0, {300000, 300000}, "ok"},
      {120000, {300000, 180000}, "ok"},
      {299999, {300000, 1}, "ok"},
      {300000, {300000}, "err"},  // nothing left for the signature
  };
  for (const auto& c : cases) {
    Rig rig;
    writeFile(rig.app / "index.html", kOldPage);
    rig.serveSigned(page(100, kMiB));
    rig.spentPerDownload = c.spent;
    EXPECT_EQ(rig.update(100), c.reply) << c.spent;
    EXPECT_EQ(rig.limits, c.limits) << c.spent;
    if (c.limits.size() == 1) {
      EXPECT_EQ(rig.log(), Lines{"update download: GET " + kSignatureUrl + ": time limit reached"});
      EXPECT_EQ(filesIn(rig.app), (Files{{"index.html", kOldPage}}));
    }
  }
}

TEST(UpdatePage, ABuildWithoutAKeyRefusesEveryUpdateAndAsksForNothing) {
  Rig rig;
  writeFile(rig.app / "index.html", kOldPage);
  rig.serveSigned(page(100, kMiB));
  rig.check = nullptr;
  EXPECT_EQ(rig.update(100), "err");
  EXPECT_EQ(rig.asked, Lines{});
  EXPECT_EQ(rig.log(), Lines{"update refused: this build has no key to check pages with"});
  EXPECT_EQ(filesIn(rig.app), (Files{{"index.html", kOldPage}}));
}

TEST(UpdatePage, WithoutAnInstalledPageThePairGoesInWithoutABackup) {
  Rig rig;
  const std::string fresh = page(7, kMiB);
  rig.site[kSite + "/app/index.html?v=7"] = ok(fresh);
  rig.site[kSite + "/app/index.html.sig?v=7"] = ok(signatureOf(fresh));
  EXPECT_EQ(rig.update(7), "ok");
  EXPECT_EQ(filesIn(rig.app),
            (Files{{"index.html", fresh}, {"index.html.sig", signatureOf(fresh)}, {"index.html.trial", "1 7"}}));
  EXPECT_EQ(rig.log(), Lines{"page updated to 7"});
}

TEST(UpdatePage, OverTheCarriedPageWhichHasNoSignatureOnlyThePageIsBackedUp) {
  Rig rig;
  writeFile(rig.app / "index.html", kOldPage);
  const std::string fresh = page(120, kMiB);
  rig.site[kSite + "/app/index.html?v=120"] = ok(fresh);
  rig.site[kSite + "/app/index.html.sig?v=120"] = ok(signatureOf(fresh));
  EXPECT_EQ(rig.update(120), "ok");
  EXPECT_EQ(filesIn(rig.app),
            (Files{{"index.html", fresh},
                   {"index.html.sig", signatureOf(fresh)},
                   {"index.html.bak", kOldPage},
                   {"index.html.trial", "1 120"}}));
}

TEST(UpdatePage, ASecondUpdateReplacesTheBackupsAndStaleCandidates) {
  Rig rig;
  writeFile(rig.app / "index.html", kOldPage);
  writeFile(rig.app / "index.html.sig", signatureOf(kOldPage));
  writeFile(rig.app / "index.html.bak", "two pages ago");
  writeFile(rig.app / "index.html.sig.bak", "two signatures ago");
  writeFile(rig.app / "index.html.new", "left from a failed attempt");
  writeFile(rig.app / "index.html.sig.new", "left too");
  const std::string fresh = page(100, kMiB);
  rig.serveSigned(fresh);
  EXPECT_EQ(rig.update(100), "ok");
  EXPECT_EQ(filesIn(rig.app), (Files{{"index.html", fresh},
                                     {"index.html.sig", signatureOf(fresh)},
                                     {"index.html.bak", kOldPage},
                                     {"index.html.sig.bak", signatureOf(kOldPage)},
                                     {"index.html.trial", "1 100"}}));
}

TEST(UpdatePage, NoDowngradeNoReplayAndNoRefusedBuildAndTheBackupStays) {
  // Installed: build 2200, with its backup; build 2500 failed its trial here once.
  const std::string installed = page(2200, kMiB);
  const struct Case {
    const char* what;
    int64_t asked, served;
    const char* line;
  } cases[] = {
      {"an older signed build", 500, 500, "update rejected (build 500 not above installed build 2200)"},
      {"the installed build again", 2200, 2200, "update rejected (build 2200 not above installed build 2200)"},
      {"an old number answered with an old page", 1, 2100, "update rejected (build 2100 not above installed build 2200)"},
      {"the refused build", 2500, 2500, "update rejected (build 2500 not above refused build 2500)"},
      {"below the refused build", 2300, 2400, "update rejected (build 2400 not above refused build 2500)"},
  };
  for (const Case& c : cases) {
    Rig rig;
    const Files before{{"index.html", installed},
                       {"index.html.sig", signatureOf(installed)},
                       {"index.html.bak", kOldPage},
                       {"index.html.sig.bak", signatureOf(kOldPage)},
                       {"index.html.refused", "2500"}};
    for (const auto& [name, bytes] : before) writeFile(rig.app / name, bytes);
    const std::string served = page(c.served, kMiB);
    rig.site[kSite + "/app/index.html?v=" + std::to_string(c.asked)] = ok(served);
    rig.site[kSite + "/app/index.html.sig?v=" + std::to_string(c.asked)] = ok(signatureOf(served));
    EXPECT_EQ(rig.update(c.asked), "err") << c.what;
    EXPECT_EQ(rig.log(), Lines{c.line}) << c.what;
    EXPECT_EQ(filesIn(rig.app), before) << c.what;
  }
  Rig rig;  // one above the refused build goes in
  writeFile(rig.app / "index.html", installed);
  writeFile(rig.app / "index.html.refused", "2500");
  const std::string next = page(2501, kMiB);
  rig.site[kSite + "/app/index.html?v=2501"] = ok(next);
  rig.site[kSite + "/app/index.html.sig?v=2501"] = ok(signatureOf(next));
  EXPECT_EQ(rig.update(2501), "ok");
  EXPECT_EQ(readFile(rig.app / "index.html.bak"), installed);
}

TEST(UpdatePage, AFailedSwapPutsTheOldPairBackAndKeepsTheCandidates) {
  const std::string fresh = page(100, kMiB);
  for (const char* failing : {"index.html.new", "index.html.sig.new"}) {
    Rig rig;
    writeFile(rig.app / "index.html", kOldPage);
    writeFile(rig.app / "index.html.sig", signatureOf(kOldPage));
    rig.serveSigned(fresh);
    const FileOps real = rig.files;
    rig.files.renameReplacing = [real, failing](const std::string& from, const std::string& to) -> MaybeError {
      if (from.ends_with(std::string("\\") + failing)) return Error{"rename", from, 5, "Access is denied."};
      return real.renameReplacing(from, to);
    };
    EXPECT_EQ(rig.update(100), "err") << failing;
    EXPECT_EQ(filesIn(rig.app), (Files{{"index.html", kOldPage},
                                       {"index.html.sig", signatureOf(kOldPage)},
                                       {"index.html.new", fresh},
                                       {"index.html.sig.new", signatureOf(fresh)}}))
        << failing;
    EXPECT_EQ(rig.log(), Lines{}) << "a failed swap logs nothing";
  }
}

TEST(UpdatePage, AFailedWriteOfThePartFileIsADownloadErrorAndNothingOfItStays) {
  Rig rig;
  writeFile(rig.app / "index.html", kOldPage);
  writeFile(rig.app / "index.html.new", "an earlier candidate");
  rig.serveSigned(page(100, kMiB));
  const FileOps real = rig.files;
  rig.files.create = [real](const std::string& path, FileSink& out) -> MaybeError {
    if (MaybeError err = real.create(path, out)) return err;
    out.append = [path](std::string_view) -> MaybeError {
      return Error{"write", path, 112, "There is not enough space on the disk."};
    };
    return std::nullopt;
  };
  EXPECT_EQ(rig.update(100), "err");
  ASSERT_EQ(rig.log().size(), 1u);
  EXPECT_TRUE(rig.log()[0].starts_with("update download: write ")) << rig.log()[0];
  EXPECT_TRUE(rig.log()[0].ends_with("index.html.new.part: There is not enough space on the disk."))
      << rig.log()[0];
  EXPECT_EQ(filesIn(rig.app), (Files{{"index.html", kOldPage}, {"index.html.new", "an earlier candidate"}}));
}

// The worker against a queue that the test drains by hand, as the UI thread
// would.
struct WorkerRig {
  std::atomic<bool> busy{true};
  std::vector<std::function<void()>> queue;
  std::vector<std::string> events;
  std::vector<bool> busyWhenQueued;
  UpdateWorkerHooks hooks(std::function<std::string(int64_t)> update) {
    return UpdateWorkerHooks{
        std::move(update),
        [this](std::function<void()> c) {
          busyWhenQueued.push_back(busy.load());
          queue.push_back(std::move(c));
        },
        [this](std::string_view id, std::string_view v) { events.push_back("reply " + std::string(id) + " " + std::string(v)); },
        [this] { events.push_back("navigate start"); }};
  }
};

TEST(UpdateWorker, QueuesTheReplyThenTheReloadAndClearsTheFlagOnceQueued) {
  const struct {
    std::function<std::string(int64_t)> update;
    std::vector<std::string> events;
  } cases[] = {
      {[](int64_t n) { return n == 101 ? "ok" : "wrong build"; }, {"reply d1 ok", "navigate start"}},
      {[](int64_t) { return "err"; }, {"reply d1 err"}},
      {[](int64_t) -> std::string { throw std::bad_alloc(); }, {"reply d1 err"}},
  };
  for (const auto& c : cases) {
    WorkerRig rig;
    updateWorker(101, "d1", rig.busy, rig.hooks(c.update));
    EXPECT_FALSE(rig.busy.load());
    EXPECT_EQ(rig.busyWhenQueued, std::vector<bool>{true}) << "cleared after queuing, not before";
    EXPECT_TRUE(rig.events.empty()) << "nothing is sent from the worker itself";
    ASSERT_EQ(rig.queue.size(), 1u);
    rig.queue[0]();
    EXPECT_EQ(rig.events, c.events);
  }
}

TEST(UpdateWorker, ClearsTheFlagEvenWhenNothingCanBeQueued) {
  WorkerRig rig;
  UpdateWorkerHooks hooks = rig.hooks([](int64_t) { return "ok"; });
  hooks.onUI = [](std::function<void()>) { throw std::bad_alloc(); };
  updateWorker(5, "d2", rig.busy, hooks);
  EXPECT_FALSE(rig.busy.load());
}

}  // namespace
}  // namespace tovira
