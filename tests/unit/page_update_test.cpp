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
const std::string kOldPage = "<html>the installed page BUILD_N = 90;</html>";

// A page of exactly size bytes carrying build n, closed with "</html>" or
// cut off before it.
std::string page(int64_t n, int64_t size, bool closed = true) {
  std::string head = "<html><script>var BUILD_N = " + std::to_string(n) + ";</script>";
  const std::string tail = closed ? "</html>" : "</body>";
  head.append(static_cast<size_t>(size) - head.size() - tail.size(), 'x');
  return head + tail;
}

// What the site answers: no response, or a status and a whole body.
struct Fetched {
  MaybeError error;
  uint32_t status = 0;
  std::string body;
};
Fetched answer(uint32_t status, std::string body) { return Fetched{std::nullopt, status, std::move(body)}; }
Fetched failure(std::string text) { return Fetched{makeError(std::move(text)), 0, {}}; }

// The files of an app folder by name, for comparing whole states.
std::map<std::string, std::string> filesIn(const fs::path& dir) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) out[test::utf8(e.path().filename())] = readFile(e.path());
  return out;
}

// An app folder, the log beside it, and the URLs the fake fetch was asked for.
struct Rig {
  test::TempDir dir;
  fs::path app = dir / "app";
  std::vector<std::string> asked;
  FileOps files = systemFileOps();
  Fetched next;

  Rig() {
    fs::create_directories(app);
    setLogFolder(dir.str());
  }
  ~Rig() { setLogFolder(""); }

  std::string update(int64_t n) {
    const FetchFn fetch = [this](const std::string& url, const FetchSink& sink) -> MaybeError {
      asked.push_back(url);
      if (next.error) return next.error;
      if (sink.head(next.status, static_cast<int64_t>(next.body.size())) && !next.body.empty() &&
          !sink.body(next.body))
        return makeError("stopped by the receiver");
      return std::nullopt;
    };
    const PageUpdateEnv env{test::utf8(app), kSite,
                            [this, fetch](const std::string& url, const std::string& path, int64_t minLen,
                                          int64_t maxLen) { return downloadWith(url, path, minLen, maxLen, fetch, files); },
                            files};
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
  const struct Case {
    const char* what;
    Fetched fetched;
    const char* reply;
    Lines log;
    Files after;  // besides the app folder's starting state: index.html = kOldPage
  } cases[] = {
      {"transport failure", failure("connection refused"), "err", {"update download: connection refused"},
       {{"index.html", kOldPage}}},
      {"not modified", answer(304, ""), "err", {"update download: http 304"}, {{"index.html", kOldPage}}},
      {"partial content", answer(206, page(100, kMiB)), "err", {"update download: http 206"},
       {{"index.html", kOldPage}}},
      {"not found", answer(404, "gone"), "err", {"update download: http 404"}, {{"index.html", kOldPage}}},
      {"one byte short", answer(200, page(500, kMiB - 1)), "err", {"update download: short file 1048575"},
       {{"index.html", kOldPage}}},
      {"build equal, exactly 1 MiB", answer(200, exact), "ok", {"page updated to 100"},
       {{"index.html", exact}, {"index.html.bak", kOldPage}}},
      {"build higher: the log names the build asked for", answer(200, higher), "ok", {"page updated to 100"},
       {{"index.html", higher}, {"index.html.bak", kOldPage}}},
      {"build one below", answer(200, page(99, kMiB)), "err", {"update rejected (build 99 < 100)"},
       {{"index.html", kOldPage}}},
      {"cut off before the closing tag", answer(200, page(500, 2 * kMiB, false)), "err",
       {"update rejected (build 500 < 100)"}, {{"index.html", kOldPage}}},
      {"no build marker", answer(200, std::string(kMiB, 'x') + "</html>"), "err",
       {"update rejected (build 0 < 100)"}, {{"index.html", kOldPage}}},
  };
  for (const Case& c : cases) {
    Rig rig;
    writeFile(rig.app / "index.html", kOldPage);
    rig.next = c.fetched;
    EXPECT_EQ(rig.update(100), c.reply) << c.what;
    EXPECT_EQ(rig.asked, Lines{kSite + "/app/index.html?v=100"}) << c.what;
    EXPECT_EQ(rig.log(), c.log) << c.what;
    EXPECT_EQ(filesIn(rig.app), c.after) << c.what;
  }
}

TEST(UpdatePage, WithoutAnInstalledPageTheCandidateGoesInWithoutABackup) {
  Rig rig;
  const std::string fresh = page(7, kMiB);
  rig.next = answer(200, fresh);
  EXPECT_EQ(rig.update(7), "ok");
  EXPECT_EQ(filesIn(rig.app), (Files{{"index.html", fresh}}));
  EXPECT_EQ(rig.log(), Lines{"page updated to 7"});
}

TEST(UpdatePage, ASecondUpdateReplacesTheBackupAndAStaleCandidate) {
  Rig rig;
  writeFile(rig.app / "index.html", kOldPage);
  writeFile(rig.app / "index.html.bak", "two pages ago");
  writeFile(rig.app / "index.html.new", "left from a failed attempt");
  const std::string fresh = page(120, kMiB);
  rig.next = answer(200, fresh);
  EXPECT_EQ(rig.update(120), "ok");
  EXPECT_EQ(filesIn(rig.app), (Files{{"index.html", fresh}, {"index.html.bak", kOldPage}}));
}

TEST(UpdatePage, AFailedSwapPutsTheOldPageBackAndKeepsTheCandidate) {
  Rig rig;
  writeFile(rig.app / "index.html", kOldPage);
  const std::string fresh = page(100, kMiB);
  rig.next = answer(200, fresh);
  const FileOps real = rig.files;
  rig.files.renameReplacing = [real](const std::string& from, const std::string& to) -> MaybeError {
    if (from.ends_with("index.html.new")) return Error{"rename", from, 5, "Access is denied."};
    return real.renameReplacing(from, to);
  };
  EXPECT_EQ(rig.update(100), "err");
  EXPECT_EQ(filesIn(rig.app), (Files{{"index.html", kOldPage}, {"index.html.new", fresh}}));
  EXPECT_EQ(rig.log(), Lines{}) << "a failed swap logs nothing";
}

TEST(UpdatePage, AFailedWriteOfThePartFileIsADownloadErrorAndTheOldCandidateStays) {
  Rig rig;
  writeFile(rig.app / "index.html", kOldPage);
  writeFile(rig.app / "index.html.new", "an earlier candidate");
  rig.next = answer(200, page(100, kMiB));
  const FileOps real = rig.files;
  rig.files.create = [real](const std::string& path, FileSink& out) -> MaybeError {
    if (MaybeError err = real.create(path, out)) return err;
    out.append = [path](std::string_view) -> MaybeError {
      return Error{"write", path, 112, "There is not enough space on the disk."};
    };
    return std::nullopt;
  };
  EXPECT_EQ(rig.update(100), "err");
  const std::string part = test::utf8(rig.app / "index.html.new.part");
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
