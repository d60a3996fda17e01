#include "window/page_trial.h"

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
using std::chrono::minutes;
using std::chrono::seconds;
using test::readFile;
using test::writeFile;

const MonoClock::time_point t0{seconds(5000)};
constexpr auto kLimit = seconds(120);

std::string page(int64_t build) { return "<html>BUILD_N = " + std::to_string(build) + ";</html>"; }

using Files = std::map<std::string, std::string>;
using Lines = std::vector<std::string>;

struct Rig {
  test::TempDir dir;
  fs::path app = dir / "app";
  std::string carried = page(50);
  Rig() {
    fs::create_directories(app);
    setLogFolder(dir.str());
  }
  ~Rig() { setLogFolder(""); }
  std::string appDir() const { return test::utf8(app); }
  RollbackEnv env() const {
    return RollbackEnv{appDir(), systemFileOps(), [this](std::string& out) -> MaybeError {
                         out = carried;
                         return std::nullopt;
                       }};
  }
  Files files() const {
    Files out;
    for (const auto& e : fs::directory_iterator(app)) out[test::utf8(e.path().filename())] = readFile(e.path());
    return out;
  }
  Lines log() const {
    Lines lines;
    const std::string text = readFile(dir / "tovira.log");
    for (size_t at = 0; at < text.size();) {
      const size_t end = text.find("\r\n", at);
      lines.push_back(text.substr(at + 20, end - at - 20));
      at = end + 2;
    }
    return lines;
  }
};

// The watchdog's ladder with a trial beside it, as the window's timer runs
// them: what happens to a page over the ticks.
struct Watch {
  WatchdogLadder ladder;
  PageTrial trial;
  MonoClock::time_point last = t0;
  std::vector<std::string> events;
  void tick(MonoClock::time_point now) {
    const WatchdogRemedy r = ladder.tick(true, now, last, kLimit);
    if (trial.failsOn(r)) {
      events.push_back("roll back");
      trial.begin({}, now);
      ladder.heartbeat();
      last = now;
      return;
    }
    if (trial.proven(now)) {
      events.push_back("proven");
      trial.record = {};
    }
    if (r != WatchdogRemedy::None) events.push_back("rung " + std::to_string(ladder.rung));
  }
  void beat(MonoClock::time_point now) {
    last = now;
    ladder.heartbeat();
    trial.heartbeat();
  }
};

TEST(PageTrial, ASilentPageOrTheSecondRungWithinTheHourFailsItsTrial) {
  const struct Case {
    const char* what;
    int beatsUntil;  // the page beats every 20 s after its load up to this second
    int until;       // seconds of ticks, every 30 s
    std::vector<std::string> events;
  } cases[] = {
      {"never beats: rolled back at the first rung", 0, 300, {"roll back", "rung 1"}},
      {"beats on: nothing happens", 300, 300, {}},
      {"beats once, then silent: reloaded, then rolled back at the second rung", 20, 570,
       {"rung 1", "roll back", "rung 1"}},
      {"beats for an hour: proven, then an ordinary page", 3620, 3900, {"proven", "rung 1", "rung 2"}},
  };
  for (const Case& c : cases) {
    Watch w;
    w.trial.begin({TrialStage::Update, 200}, t0);
    int nextBeat = 20;
    for (int s = 30; s <= c.until; s += 30) {
      for (; nextBeat <= c.beatsUntil && nextBeat < s; nextBeat += 20) w.beat(t0 + seconds(nextBeat));
      w.tick(t0 + seconds(s));
    }
    EXPECT_EQ(w.events, c.events) << c.what;
  }
}

TEST(PageTrial, WithoutATrialTheLadderIsLeftAlone) {
  PageTrial none;
  none.begin({}, t0);
  for (WatchdogRemedy r : {WatchdogRemedy::Reload, WatchdogRemedy::Recreate, WatchdogRemedy::Restart})
    EXPECT_FALSE(none.failsOn(r));
  EXPECT_FALSE(none.proven(t0 + minutes(120)));
}

TEST(PageTrial, TheRecordSurvivesOnDiskAndDamagedOnesCountAsNone) {
  Rig rig;
  ASSERT_FALSE(writeTrial(rig.appDir(), {TrialStage::Previous, 1234}));
  EXPECT_EQ(rig.files(), (Files{{"index.html.trial", "2 1234"}}));
  const TrialRecord r = readTrial(rig.appDir());
  EXPECT_EQ(r.stage, TrialStage::Previous);
  EXPECT_EQ(r.build, 1234);
  for (const char* damaged : {"", "3 10", "1", "1 ", "1 x", "1 -5", "1 10 ", "1 99999999999999999999", "x 1"}) {
    writeFile(rig.app / "index.html.trial", damaged);
    EXPECT_EQ(readTrial(rig.appDir()).stage, TrialStage::None) << damaged;
  }
}

TEST(PageTrial, AtStartTheRecordCountsOnlyWhileItNamesTheInstalledPage) {
  Rig rig;
  writeFile(rig.app / "index.html", page(300));
  ASSERT_FALSE(writeTrial(rig.appDir(), {TrialStage::Update, 300}));
  EXPECT_EQ(trialAtStart(rig.appDir()).build, 300);
  writeFile(rig.app / "index.html", page(400));  // the carried page came in since
  EXPECT_EQ(trialAtStart(rig.appDir()).stage, TrialStage::None);
  EXPECT_FALSE(fs::exists(rig.app / "index.html.trial"));
}

TEST(PageRollback, TheUpdateGoesBackToBakThenToTheCarriedPageAndStaysRefused) {
  Rig rig;
  writeFile(rig.app / "index.html", page(300));
  writeFile(rig.app / "index.html.sig", "sig 300");
  writeFile(rig.app / "index.html.bak", page(200));
  writeFile(rig.app / "index.html.sig.bak", "sig 200");
  writeFile(rig.app / "index.html.trial", "1 300");

  const TrialRecord second = rollBack({TrialStage::Update, 300}, rig.env());
  EXPECT_EQ(second.stage, TrialStage::Previous);
  EXPECT_EQ(second.build, 200);
  EXPECT_EQ(rig.files(), (Files{{"index.html", page(200)},
                                {"index.html.sig", "sig 200"},
                                {"index.html.refused", "300"},
                                {"index.html.trial", "2 200"}}));

  const TrialRecord third = rollBack(second, rig.env());
  EXPECT_EQ(third.stage, TrialStage::None);
  EXPECT_EQ(rig.files(), (Files{{"index.html", page(50)}, {"index.html.refused", "300"}}))
      << "the lower failure keeps the higher build refused";
  EXPECT_EQ(refusedBuild(rig.appDir()), 300);
  EXPECT_EQ(rig.log(), (Lines{"page build 300 failed its trial -> previous page, build 200",
                              "page build 200 failed its trial -> carried page, build 50"}));
}

TEST(PageRollback, WithoutABakPageOrWhenItCannotBeMovedTheCarriedPageGoesIn) {
  for (const bool bakPresent : {false, true}) {
    Rig rig;
    writeFile(rig.app / "index.html", page(300));
    writeFile(rig.app / "index.html.sig", "sig 300");
    RollbackEnv env = rig.env();
    if (bakPresent) {
      fs::create_directories(rig.app / "index.html.bak");  // no file to rename over the page
      fs::create_directories(rig.app / "index.html.bak" / "inside");
    }
    EXPECT_EQ(rollBack({TrialStage::Update, 300}, env).stage, TrialStage::None);
    EXPECT_EQ(readFile(rig.app / "index.html"), page(50)) << bakPresent;
    EXPECT_FALSE(fs::exists(rig.app / "index.html.sig")) << "the carried page has no signature";
    EXPECT_EQ(readFile(rig.app / "index.html.refused"), "300");
    EXPECT_EQ(rig.log(), Lines{"page build 300 failed its trial -> carried page, build 50"});
  }
}

TEST(PageRestart, TheSamePageRestartsTheProgramOnceUntilItBeats) {
  Rig rig;
  writeFile(rig.app / "index.html", page(50));
  EXPECT_TRUE(mayRestartFor(rig.appDir()));
  EXPECT_FALSE(mayRestartFor(rig.appDir())) << "the same page, silent since";
  EXPECT_FALSE(mayRestartFor(rig.appDir()));
  writeFile(rig.app / "index.html", page(60));
  EXPECT_TRUE(mayRestartFor(rig.appDir())) << "another page gets its own restart";
  forgetRestart(rig.appDir());
  EXPECT_TRUE(mayRestartFor(rig.appDir())) << "a heartbeat in between";
}

}  // namespace
}  // namespace tovira
