#include "bridge/dispatch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sys/log.h"
#include "sys/paths.h"
#include "test_support.h"

namespace tovira {
namespace {

// A host that records what the commands did.
struct Recorder {
  std::vector<std::pair<std::string, std::string>> replies;
  std::vector<std::string> events;
  BridgeHost host() {
    BridgeHost h;
    h.reply = [this](std::string_view id, std::string_view v) { replies.emplace_back(id, v); };
    h.heartbeat = [this] { events.push_back("heartbeat"); };
    h.tickMs = [this] {
      events.push_back("tick");
      return int64_t{86400123};
    };
    h.wallMs = [this] {
      events.push_back("wall");
      return int64_t{1765000000456};
    };
    h.runtimeVersion = [this] {
      events.push_back("version");
      return version;
    };
    h.closeWindow = [this] { events.push_back("close"); };
    h.startTime = [this](std::string id) { events.push_back("time task for " + id); };
    return h;
  }
  std::string version = "120.0.2210.91";
};

TEST(Dispatch, EachMessageRunsItsCommandOrNothing) {
  using Replies = std::vector<std::pair<std::string, std::string>>;
  using Events = std::vector<std::string>;
  const std::string monoJson = R"({"mono":86400123,"sys":1765000000456})";
  const std::string infoJson = R"({"kind":"win","ver":"1.0","wv2":"120.0.2210.91"})";
  struct Case {
    const char* message;
    Replies replies;
    Events events;
  } cases[] = {
      {"d7|hb", {}, {"heartbeat"}},
      {"hb", {}, {"heartbeat"}},
      {"|hb", {}, {}},
      {"d1|:hb", {}, {}},
      {"a:b|info", {{"a:b", infoJson}}, {"version"}},
      {"d2|mono:xyz", {{"d2", monoJson}}, {"wall", "tick"}},
      {"mono", {{"", monoJson}}, {"wall", "tick"}},
      {"x|y|hb", {}, {}},
      {"d1|HB", {}, {}},
      {"d1|hb ", {}, {}},
      {"d1|", {}, {}},
      {"", {}, {}},
      {"d9|nosuchcommand", {}, {}},
      {"d3|exit", {}, {"close"}},
      {"d5|time", {}, {"time task for d5"}},
      {"d6|time:xyz", {}, {"time task for d6"}},
      {"time", {}, {"time task for "}},
      {"d5|Time", {}, {}},
  };
  for (const Case& c : cases) {
    Recorder r;
    onPageMessage(c.message, r.host());
    EXPECT_EQ(r.replies, c.replies) << c.message;
    EXPECT_EQ(r.events, c.events) << c.message;
  }
}

TEST(Dispatch, InfoWithoutARuntimeVersionGivesAnEmptyMember) {
  Recorder r;
  r.version = "";
  onPageMessage("d4|info", r.host());
  ASSERT_EQ(r.replies.size(), 1u);
  EXPECT_EQ(r.replies[0].second, R"({"kind":"win","ver":"1.0","wv2":""})");
}

TEST(Dispatch, ExitWritesOneLogLineBeforeClosing) {
  test::TempDir dir;
  setLogFolder(dir.str());
  Recorder r;
  onPageMessage("d3|exit", r.host());
  const std::string log = test::readFile(dir / "tovira.log");
  EXPECT_EQ(log.substr(log.size() - std::string(" exit by user\r\n").size()), " exit by user\r\n");
  EXPECT_EQ(log.find("\r\n"), log.size() - 2) << "exactly one line";
  EXPECT_EQ(r.events, std::vector<std::string>{"close"});
  setLogFolder("");
}

// "rot" and "getrot" against a display that starts at 0 in 1920 x 1080.
struct RotationRig {
  Recorder r;
  std::optional<DisplayMode> mode = DisplayMode{0, 1920, 1080, 0};
  int32_t applyResult = 0;
  std::vector<DisplayMode> applied;
  std::vector<uint32_t> stored;
  BridgeHost host() {
    BridgeHost h = r.host();
    h.display = {[this] { return mode; },
                 [this](const DisplayMode& m) {
                   applied.push_back(m);
                   if (applyResult == 0) mode = m;
                   return applyResult;
                 }};
    h.storeRotation = [this](uint32_t n) { stored.push_back(n); };
    return h;
  }
};

TEST(Dispatch, RotTurnsTheDisplayAndStoresTheChoiceOnlyWhenItWorked) {
  RotationRig rig;
  onPageMessage("d1|rot:1", rig.host());
  ASSERT_EQ(rig.applied.size(), 1u);
  EXPECT_EQ(rig.applied[0], (DisplayMode{1, 1080, 1920, kRotationFields}));
  onPageMessage("d2|rot:1", rig.host());  // already there: no change, still stored
  onPageMessage("d3|getrot:ignored", rig.host());
  rig.applyResult = -2;
  onPageMessage("d4|rot:7", rig.host());  // out of range: orientation 0, refused
  EXPECT_EQ(rig.r.replies, (std::vector<std::pair<std::string, std::string>>{
                               {"d1", "ok"}, {"d2", "ok"}, {"d3", "1"}, {"d4", "err"}}));
  EXPECT_EQ(rig.applied.size(), 2u);
  EXPECT_EQ(rig.applied[1].orientation, 0u);
  EXPECT_EQ(rig.stored, (std::vector<uint32_t>{1, 1}));
}

TEST(Dispatch, UnreadableDisplayGivesErrAndMinusOne) {
  RotationRig rig;
  rig.mode = std::nullopt;
  onPageMessage("d1|rot:2", rig.host());
  onPageMessage("d2|getrot", rig.host());
  EXPECT_EQ(rig.r.replies, (std::vector<std::pair<std::string, std::string>>{{"d1", "err"}, {"d2", "-1"}}));
  EXPECT_TRUE(rig.applied.empty());
  EXPECT_TRUE(rig.stored.empty());
}

// "update" against a flag the test owns; starting the worker is recorded.
struct UpdateRig {
  Recorder r;
  std::atomic<bool> busy{false};
  std::vector<std::pair<std::string, int64_t>> started;
  BridgeHost host() {
    BridgeHost h = r.host();
    h.updateBusy = &busy;
    h.startUpdate = [this](std::string id, int64_t n) { started.emplace_back(id, n); };
    return h;
  }
};

TEST(Dispatch, UpdateIsBusyForNoBuildOrWhileOneRunsAndOtherwiseStartsTheWorker) {
  using Replies = std::vector<std::pair<std::string, std::string>>;
  using Started = std::vector<std::pair<std::string, int64_t>>;
  const struct {
    const char* message;
    bool busyBefore;
    Replies replies;
    Started started;
  } cases[] = {
      {"d1|update", false, {{"d1", "busy"}}, {}},
      {"d1|update:", false, {{"d1", "busy"}}, {}},
      {"d1|update:0", false, {{"d1", "busy"}}, {}},
      {"d1|update:-5", false, {{"d1", "busy"}}, {}},
      {"d1|update:abc", false, {{"d1", "busy"}}, {}},
      {"d1|update:12x", false, {{"d1", "busy"}}, {}},
      {"d1|update:-99999999999999999999", false, {{"d1", "busy"}}, {}},
      {"d1|update:101", true, {{"d1", "busy"}}, {}},
      {"d1|update:101", false, {}, {{"d1", 101}}},
      {"d2|update:+7", false, {}, {{"d2", 7}}},
      {"d3|update:99999999999999999999", false, {}, {{"d3", INT64_MAX}}},
      {"d4|Update:5", false, {}, {}},
  };
  for (const auto& c : cases) {
    UpdateRig rig;
    rig.busy = c.busyBefore;
    onPageMessage(c.message, rig.host());
    EXPECT_EQ(rig.r.replies, c.replies) << c.message;
    EXPECT_EQ(rig.started, c.started) << c.message;
    // Accepted sets the flag; every other outcome leaves it as it was.
    EXPECT_EQ(rig.busy.load(), c.busyBefore || !c.started.empty()) << c.message;
  }
}

TEST(Dispatch, ASecondUpdateIsBusyUntilTheWorkerClearsTheFlag) {
  UpdateRig rig;
  onPageMessage("d1|update:101", rig.host());
  onPageMessage("d2|update:102", rig.host());
  rig.busy = false;  // what the worker does once its reply is queued
  onPageMessage("d3|update:103", rig.host());
  EXPECT_EQ(rig.r.replies, (std::vector<std::pair<std::string, std::string>>{{"d2", "busy"}}));
  EXPECT_EQ(rig.started, (std::vector<std::pair<std::string, int64_t>>{{"d1", 101}, {"d3", 103}}));
}

}  // namespace
}  // namespace tovira

namespace tovira {
namespace {

// The remote commands' hooks, recorded.
struct RemoteRecorder {
  std::vector<std::pair<std::string, std::string>> replies;
  std::vector<std::string> events;
  std::string ping = "https://hc-ping.example/uuid";
  bool pingFree = true;
  BridgeHost host() {
    BridgeHost h;
    h.reply = [this](std::string_view id, std::string_view v) { replies.emplace_back(id, v); };
    h.setRemoteSource = [this](const RemoteConfig& c) { events.push_back("source " + remoteConfigJson(c)); };
    h.remoteState = [] { return std::string(R"({"rev":3})"); };
    h.confirmRemote = [this](int64_t serial) { events.push_back("confirm " + std::to_string(serial)); };
    h.pingBase = [this] { return ping; };
    h.startPing = [this](std::string id, std::string url) {
      events.push_back("ping " + id + " " + url);
      return pingFree;
    };
    return h;
  }
};

TEST(Dispatch, RemoteCommandsCheckTheirArgumentsAndReachTheirHooks) {
  using Replies = std::vector<std::pair<std::string, std::string>>;
  using Events = std::vector<std::string>;
  const std::string off = R"({"keys":[],"kind":"off","ping":"","sig":"none","urls":[]})";
  struct Case {
    std::string message;
    Replies replies;
    Events events;
  } cases[] = {
      {R"(r1|remote:{"kind":"off"})", {{"r1", "ok"}}, {"source " + off}},
      // The JSON may hold ":" of its own.
      {R"(r2|remote:{"kind":"json","urls":["https://a.example:8443/x:y"]})",
       {{"r2", "ok"}},
       {R"(source {"keys":[],"kind":"json","ping":"","sig":"none","urls":["https://a.example:8443/x:y"]})"}},
      {R"(r3|remote:{"kind":"json","urls":["http://a.example/x"]})", {{"r3", "err"}}, {}},
      {"r4|remote", {{"r4", "err"}}, {}},
      {"s1|remotestate", {{"s1", R"({"rev":3})"}}, {}},
      {"s2|remotestate:ignored", {{"s2", R"({"rev":3})"}}, {}},
      {"k1|remoteok:4:42", {{"k1", "ok"}}, {"confirm 42"}},
      {"k2|remoteok:4:0", {{"k2", "ok"}}, {"confirm 0"}},
      {"k3|remoteok:4", {{"k3", "err"}}, {}},
      {"k4|remoteok:4:-1", {{"k4", "err"}}, {}},
      {"k5|remoteok::5", {{"k5", "err"}}, {}},
      {"k6|remoteok:4:5:6", {{"k6", "err"}}, {}},
      {"k7|remoteok:4:9999999999999999999", {{"k7", "err"}}, {}},
      {"p1|ping:id=ab12&role=main&build=7", {}, {"ping p1 https://hc-ping.example/uuid?id=ab12&role=main&build=7"}},
      {"p2|ping:id=a b", {{"p2", "err"}}, {}},
      {"p3|ping:id=a&next=https://elsewhere", {{"p3", "err"}}, {}},
      {"p4|ping:" + std::string(kPingMostQueryBytes + 1, 'a'), {{"p4", "err"}}, {}},
  };
  for (const Case& c : cases) {
    RemoteRecorder r;
    onPageMessage(c.message, r.host());
    EXPECT_EQ(r.replies, c.replies) << c.message;
    EXPECT_EQ(r.events, c.events) << c.message;
  }
}

TEST(Dispatch, APingWithoutAURLOrWhileOneRunsIsErr) {
  RemoteRecorder none;
  none.ping = "";
  onPageMessage("p1|ping:id=1", none.host());
  EXPECT_EQ(none.replies, (std::vector<std::pair<std::string, std::string>>{{"p1", "err"}}));
  EXPECT_TRUE(none.events.empty()) << "nothing is sent anywhere";
  RemoteRecorder busy;
  busy.pingFree = false;
  onPageMessage("p2|ping:id=1", busy.host());
  EXPECT_EQ(busy.replies, (std::vector<std::pair<std::string, std::string>>{{"p2", "err"}}));
}

TEST(Dispatch, ARefusedSourceSaysWhyInTheLog) {
  test::TempDir dir;
  setLogFolder(dir.str());
  RemoteRecorder r;
  onPageMessage(R"(r|remote:{"kind":"sheet","urls":[],"__proto__":"x"})", r.host());
  setLogFolder("");
  const std::string log = test::readFile(dir / "tovira.log");
  EXPECT_EQ(log.substr(kLogStampBytes), "remote source refused: unknown member\r\n");
}

}  // namespace
}  // namespace tovira
