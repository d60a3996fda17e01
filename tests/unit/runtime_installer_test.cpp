#include "install/runtime_installer.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace tovira {
namespace {

using Trace = std::vector<std::string>;

// A scripted machine: each query, probe, download and run takes the next
// scripted answer; once a script runs out the runtime is present, the
// machine is online and downloads and runs succeed. Every call is written
// down in order, sleeps with their length, so a sequence is compared whole.
struct World {
  explicit World(std::deque<bool> p, std::deque<bool> o = {}, std::deque<MaybeError> f = {},
                 std::deque<MaybeError> r = {})
      : present(std::move(p)), online(std::move(o)), fetch(std::move(f)), run(std::move(r)) {}
  std::deque<bool> present;
  std::deque<bool> online;
  std::deque<MaybeError> fetch;
  std::deque<MaybeError> run;
  Trace trace;
  int exits = 0;

  template <class T>
  static T next(std::deque<T>& q, T otherwise) {
    if (q.empty()) return otherwise;
    T v = q.front();
    q.pop_front();
    return v;
  }

  InstallerSteps steps() {
    InstallerSteps s;
    s.runtimePresent = [this] {
      const bool p = next(present, true);
      trace.push_back(p ? "query:present" : "query:absent");
      return p;
    };
    s.online = [this] {
      const bool o = next(online, true);
      trace.push_back(o ? "probe:online" : "probe:offline");
      return o;
    };
    s.fetchBootstrapper = [this] {
      trace.push_back("fetch");
      return next(fetch, MaybeError{});
    };
    s.runBootstrapper = [this] {
      trace.push_back("run");
      return next(run, MaybeError{});
    };
    s.showStatus = [this](const std::string& t) { trace.push_back("status:" + name(t)); };
    s.sleep = [this](std::chrono::milliseconds d) { trace.push_back("sleep:" + std::to_string(d.count())); };
    s.log = [this](const std::string& line) { trace.push_back("log:" + line); };
    s.releaseGuard = [this] { trace.push_back("release-guard"); };
    s.startNewCopy = [this] { trace.push_back("start-new-copy"); };
    s.endProcess = [this] {
      ++exits;
      trace.push_back("exit");
    };
    return s;
  }

  static std::string name(const std::string& t) {
    if (t == kStatusOffline) return "offline";
    if (t == kStatusDownloading) return "download";
    if (t == kStatusDownloadFailed) return "download-failed";
    if (t == kStatusInstalling) return "install";
    if (t == kStatusIncomplete) return "incomplete";
    if (t == kStatusFinished) return "finished";
    if (t == kStatusUnusable) return "unusable";
    return "?" + t;
  }

  Trace runLoop() {
    runInstallerLoop(steps(), InstallerPauses{});
    return trace;
  }
};

// The guard is given up before the new copy starts, never after.
const Trace kFinish = {"status:finished", "sleep:1000", "release-guard", "start-new-copy", "exit"};

Trace cat(std::initializer_list<Trace> parts) {
  Trace out;
  for (const Trace& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// The Wait state's queries when the runtime appears at query n (1-based), or
// never when n is 0: a 2 s sleep after every miss, then the closing query.
Trace waitQueries(int foundAt, bool closingPresent) {
  Trace t;
  for (int i = 1; i <= 30; ++i) {
    if (i == foundAt) {
      t.push_back("query:present");
      break;
    }
    t.push_back("query:absent");
    t.push_back("sleep:2000");
  }
  t.push_back(closingPresent ? "query:present" : "query:absent");
  return t;
}

std::deque<bool> absentThen(int misses, std::initializer_list<bool> rest) {
  std::deque<bool> q(misses, false);
  q.insert(q.end(), rest);
  return q;
}

TEST(RuntimeInstaller, EachPathRunsItsStepsInOrder) {
  const Trace kOnline = {"query:absent", "probe:online", "status:download", "fetch", "status:install", "run"};
  struct Case {
    const char* what;
    World world;
    Trace expected;
  } cases[] = {
      {"runtime found at the first check", World{{true}}, cat({{"query:present"}, kFinish})},
      {"offline, then the runtime turns up", World{{false, true}, {false}},
       cat({{"query:absent", "probe:offline", "status:offline", "sleep:5000", "query:present"}, kFinish})},
      {"download error", World{{false, true}, {true}, {makeError("http 404")}},
       cat({{"query:absent", "probe:online", "status:download", "fetch", "log:wv2 download: http 404",
             "status:download-failed", "sleep:10000", "query:present"},
            kFinish})},
      {"bootstrapper installs and ends: found at the first query, no sleep", World{{false, true, true, true}},
       cat({kOnline, {"query:present", "query:present", "query:present"}, kFinish})},
      {"runtime appears at the 5th query of the wait", World{absentThen(1 + 4, {true, true, true})},
       cat({kOnline, waitQueries(5, true), {"query:present"}, kFinish})},
      {"runtime only at the closing query after 30 misses", World{absentThen(1 + 30, {true, true})},
       cat({kOnline, waitQueries(0, true), {"query:present"}, kFinish})},
      {"incomplete installation, then found at the next check", World{absentThen(1 + 31, {true})},
       cat({kOnline, waitQueries(0, false), {"status:incomplete", "sleep:15000", "query:present"}, kFinish})},
      {"elevation refused: logged, waited, incomplete",
       World{absentThen(1 + 31, {true}), {}, {}, {makeError("The operation was canceled by the user.")}},
       cat({kOnline,
            {"log:wv2 run: The operation was canceled by the user."},
            waitQueries(0, false),
            {"status:incomplete", "sleep:15000", "query:present"},
            kFinish})},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.world.runLoop(), c.expected);
    EXPECT_EQ(c.world.exits, 1);
  }
}

// An x86-only runtime on 64-bit Windows, or an ARM64 one without its x64
// folder: the bootstrapper would find it installed and do nothing, for ever.
TEST(RuntimeInstaller, AnInstalledButUnusableRuntimeIsReportedOnceAndNeverDownloadedFor) {
  const std::string what = "131.0.2903.146 in C:\\rt\\131.0.2903.146 has no x64 folder";
  struct Case {
    const char* what;
    std::deque<bool> present;
    std::deque<std::string> unusable;
    Trace expected;
  } cases[] = {
      {"a usable runtime turns up later", {false, false, false, true}, {what, what, what, what},
       cat({{"query:absent", "unusable:yes", "unusable:yes", "log:wv2 installed but unusable: " + what,
             "status:unusable", "sleep:60000", "query:absent", "unusable:yes", "sleep:60000", "query:absent",
             "unusable:yes", "sleep:60000", "query:present"},
            kFinish})},
      {"the unusable runtime is removed: installed as usual", {false, false, false}, {what, what, ""},
       cat({{"query:absent", "unusable:yes", "unusable:yes", "log:wv2 installed but unusable: " + what,
             "status:unusable", "sleep:60000", "query:absent", "unusable:no", "query:absent", "unusable:no",
             "probe:online", "status:download", "fetch", "status:install", "run", "query:present",
             "query:present", "query:present"},
            kFinish})},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    World w{c.present};
    InstallerSteps steps = w.steps();
    steps.unusableRuntime = [&w, &c] {
      const std::string u = World::next(c.unusable, std::string());
      w.trace.push_back(u.empty() ? "unusable:no" : "unusable:yes");
      return u;
    };
    runInstallerLoop(steps, InstallerPauses{});
    EXPECT_EQ(w.trace, c.expected);
  }
}

TEST(RuntimeInstaller, RefusedElevationEveryTimeRepeatsTheWholeCycle) {
  World w{absentThen(3 * 32, {true})};
  for (int i = 0; i < 3; ++i) w.run.push_back(makeError("refused"));
  const Trace trace = w.runLoop();
  int fetches = 0, runs = 0, incompletes = 0;
  for (const std::string& e : trace) {
    fetches += e == "fetch";
    runs += e == "run";
    incompletes += e == "status:incomplete";
  }
  EXPECT_EQ(fetches, 3);
  EXPECT_EQ(runs, 3);
  EXPECT_EQ(incompletes, 3);
  EXPECT_EQ(Trace(trace.end() - 6, trace.end()), cat({{"query:present"}, kFinish}));
}

TEST(RuntimeInstaller, ABootstrapperWithAnUntrustedSignerIsNeverStarted) {
  World w{{false, true}, {true}};
  bool checked = false;
  InstallerSteps steps = w.steps();
  steps.fetchBootstrapper = [&] {
    w.trace.push_back("fetch");
    return fetchTrusted([] { return MaybeError{}; },
                        [&] {
                          checked = true;
                          return MaybeError(makeError("signer root not trusted: 00"));
                        });
  };
  runInstallerLoop(steps, InstallerPauses{});
  EXPECT_TRUE(checked);
  EXPECT_EQ(w.trace, cat({{"query:absent", "probe:online", "status:download", "fetch",
                           "log:wv2 download: signer root not trusted: 00", "status:download-failed", "sleep:10000",
                           "query:present"},
                          kFinish}));
}

TEST(RuntimeInstaller, FetchTrustedChecksOnlyADownloadedFileAndPassesEitherError) {
  int checks = 0;
  auto check = [&](MaybeError r) {
    return [&checks, r] {
      ++checks;
      return r;
    };
  };
  EXPECT_EQ(fetchTrusted([] { return MaybeError(makeError("http 500")); }, check({}))->text, "http 500");
  EXPECT_EQ(checks, 0);
  EXPECT_EQ(fetchTrusted([] { return MaybeError{}; }, check(makeError("bad")))->text, "bad");
  EXPECT_FALSE(fetchTrusted([] { return MaybeError{}; }, check({})));
  EXPECT_EQ(checks, 2);
}

TEST(RuntimeInstaller, LinksAreOnTheRedirectorsHost) {
  EXPECT_EQ(bootstrapperUrl("go.microsoft.com"), "https://go.microsoft.com/fwlink/p/?LinkId=2124703");
  EXPECT_EQ(probeUrl("go.microsoft.com"), "https://go.microsoft.com/");
  EXPECT_EQ(probeUrl("localhost:11445"), "https://localhost:11445/");
}

// Written out as code points, so that an editor's normalisation of the
// Arabic in the source cannot make both sides change together.
TEST(RuntimeInstaller, StatusTextsAreTheProgramsWords) {
  // clang-format off
  const struct {
    const char* actual;
    const char* expected;
  } texts[] = {
      {kStatusOffline,
       "\u064A\u0631\u062C\u0649 \u062A\u0648\u0635\u064A\u0644 \u0627\u0644\u0625\u0646\u062A\u0631\u0646"
       "\u062A \u0644\u0625\u0643\u0645\u0627\u0644 \u062A\u0646\u0635\u064A\u0628 \u0627\u0644\u0628\u0631"
       "\u0646\u0627\u0645\u062C\n\n\u0633\u064A\u0643\u062A\u0645\u0644 \u0627\u0644\u062A\u0646\u0635"
       "\u064A\u0628 \u062A\u0644\u0642\u0627\u0626\u064A\u0627\u064B \u0628\u0639\u062F \u0627\u0644\u0627"
       "\u062A\u0635\u0627\u0644"},
      {kStatusDownloading,
       "\u062C\u0627\u0631\u064D \u062A\u0646\u0632\u064A\u0644 \u0645\u0643\u0648\u0651\u0646 \u0627\u0644"
       "\u0639\u0631\u0636 \u0645\u0646 \u0645\u0627\u064A\u0643\u0631\u0648\u0633\u0648\u0641\u062A\u2026\n"
       "\n\u064A\u0631\u062C\u0649 \u0627\u0644\u0627\u0646\u062A\u0638\u0627\u0631"},
      {kStatusDownloadFailed,
       "\u062A\u0639\u0630\u0651\u0631 \u0627\u0644\u062A\u0646\u0632\u064A\u0644\u060C \u0633\u062A\u064F"
       "\u0639\u0627\u062F \u0627\u0644\u0645\u062D\u0627\u0648\u0644\u0629\u2026"},
      {kStatusInstalling,
       "\u062C\u0627\u0631\u064D \u062A\u062B\u0628\u064A\u062A \u0645\u0643\u0648\u0651\u0646 \u0627\u0644"
       "\u0639\u0631\u0636\u2026\n\n\u0625\u0630\u0627 \u0637\u0644\u0628 \u0648\u064A\u0646\u062F\u0648"
       "\u0632 \u0627\u0644\u0645\u0648\u0627\u0641\u0642\u0629 \u0641\u0627\u0636\u063A\u0637 \u00AB\u0646"
       "\u0639\u0645\u00BB"},
      {kStatusIncomplete,
       "\u0644\u0645 \u064A\u0643\u062A\u0645\u0644 \u062A\u062B\u0628\u064A\u062A \u0645\u0643\u0648\u0651"
       "\u0646 \u0627\u0644\u0639\u0631\u0636\u060C \u0633\u062A\u064F\u0639\u0627\u062F \u0627\u0644\u0645"
       "\u062D\u0627\u0648\u0644\u0629\u2026"},
      {kStatusFinished,
       "\u0627\u0643\u062A\u0645\u0644 \u0627\u0644\u062A\u0646\u0635\u064A\u0628\u060C \u062C\u0627\u0631"
       "\u064D \u062A\u0634\u063A\u064A\u0644 Tovira\u2026"},
  };
  // clang-format on
  for (const auto& t : texts) EXPECT_STREQ(t.actual, t.expected);
}

}  // namespace
}  // namespace tovira
