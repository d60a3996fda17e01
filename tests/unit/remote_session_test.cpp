#include "bridge/remote_session.h"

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

const std::string kDoc = "https://org.example/mosques/17.json?token=secret";
constexpr PollTiming kTiming{300000, 60000, 1800000};

struct Rig {
  test::TempDir dir;
  std::map<std::string, RemoteResponse> site;
  int64_t clock = 1767488400000;

  Rig() {
    fs::create_directories(dir / "app");
    setLogFolder(dir.str());
  }
  ~Rig() { setLogFolder(""); }

  RemoteSessionEnv env() {
    RemoteSessionEnv e;
    e.installDir = dir.str();
    e.remote.appDir = test::utf8(dir / "app");
    e.remote.fetch = [this](const RemoteRequest& r) {
      const auto it = site.find(r.url);
      RemoteResponse out;
      out.status = 404;
      if (it != site.end()) out = it->second;
      return out;
    };
    e.remote.files = systemFileOps();
    e.remote.wallMs = [this] { return clock; };
    e.timing = kTiming;
    e.jitter = [] { return 0.0; };
    return e;
  }
  void serve(const std::string& body) {
    RemoteResponse r;
    r.status = 200;
    r.body = body;
    site[kDoc] = r;
  }
  void fail(uint32_t status) {
    RemoteResponse r;
    r.status = status;
    site[kDoc] = r;
  }

  std::vector<std::string> log() const {
    std::vector<std::string> lines;
    const std::string text = test::readFile(dir / "tovira.log");
    for (size_t at = 0; at < text.size();) {
      const size_t end = text.find("\r\n", at);
      lines.push_back(text.substr(at + kLogStampBytes, end - at - kLogStampBytes));
      at = end + 2;
    }
    return lines;
  }
};

RemoteConfig doc() {
  RemoteConfig c;
  c.kind = RemoteKind::Json;
  c.urls = {kDoc};
  return c;
}

TEST(RemoteSession, OneLogLinePerChangeOfStateAndThePausesThatGoWithIt) {
  Rig r;
  RemoteSession s(r.env());
  s.load();
  EXPECT_FALSE(s.active());
  EXPECT_TRUE(s.setSource(doc()));
  EXPECT_TRUE(s.active());
  struct Step {
    const char* what;
    int status;  // 0: serve the body
    std::string body;
    int64_t pause;
  } steps[] = {
      {"first body", 0, R"({"serial":1})", 300000},
      {"same body", 0, R"({"serial":1})", 300000},
      {"same again", 0, R"({"serial":1})", 300000},
      {"404", 404, "", 60000},
      {"404 again", 404, "", 120000},
      {"500", 500, "", 240000},
      {"back, nothing new", 0, R"({"serial":1})", 300000},
      {"new body", 0, R"({"serial":2})", 300000},
  };
  for (const Step& step : steps) {
    if (step.status) r.fail(step.status);
    else r.serve(step.body);
    r.clock += 1000;
    EXPECT_EQ(s.poll(), step.pause) << step.what;
  }
  EXPECT_EQ(r.log(), (std::vector<std::string>{"remote source json: org.example",
                                                "remote set 1 stored from org.example",
                                                "remote check failed: http-404 (org.example: http 404)",
                                                "remote check failed: http-500 (org.example: http 500)",
                                                "remote check succeeded again",
                                                "remote set 2 stored from org.example"}));
  for (const std::string& line : r.log()) EXPECT_EQ(line.find("secret"), std::string::npos) << line;
}

TEST(RemoteSession, ARestartKeepsTheSourceTheRevisionTheFloorAndTheValidators) {
  Rig r;
  r.serve(R"({"serial":5})");
  r.site[kDoc].etag = "\"e5\"";
  {
    RemoteSession s(r.env());
    s.load();
    s.setSource(doc());
    s.poll();
    s.confirm(5);
    s.confirm(3);  // never lower
  }
  RemoteSession again(r.env());
  again.load();
  ASSERT_TRUE(again.source());
  EXPECT_EQ(*again.source(), doc());
  EXPECT_EQ(again.state().rev, 1);
  EXPECT_EQ(again.state().floor, 5);
  ASSERT_EQ(again.state().validators.size(), 1u);
  EXPECT_EQ(again.state().validators[0].etag, "\"e5\"");
  EXPECT_FALSE(again.setSource(doc())) << "the same source again starts nothing";

  // The stored file gone: the validators are forgotten, so the next check brings it back.
  fs::remove(r.dir / "app" / "remote" / "doc.json");
  RemoteSession third(r.env());
  third.load();
  EXPECT_TRUE(third.state().validators.empty());
  EXPECT_EQ(third.state().rev, 1);
}

TEST(RemoteSession, ANewSourceForgetsTheOldValidatorsButKeepsItsSetUntilItGivesOne) {
  Rig r;
  r.serve("{}");
  RemoteSession s(r.env());
  s.load();
  s.setSource(doc());
  s.poll();
  RemoteConfig other = doc();
  other.urls = {"https://elsewhere.example/m.json"};
  EXPECT_TRUE(s.setSource(other));
  EXPECT_TRUE(s.state().validators.empty());
  EXPECT_EQ(s.state().rev, 1);
  EXPECT_EQ(s.state().files, std::vector<std::string>{"remote/doc.json"});
  // Only the heartbeat changed: the checks go on as they were.
  RemoteConfig pinged = other;
  pinged.ping = "https://hc-ping.example/u";
  EXPECT_FALSE(s.setSource(pinged));
  EXPECT_EQ(s.source()->ping, pinged.ping);
  RemoteConfig off;
  EXPECT_TRUE(s.setSource(off));
  EXPECT_FALSE(s.active());
  EXPECT_TRUE(fs::exists(r.dir / "app" / "remote" / "doc.json")) << "off stops the checks; the files stay";
}

TEST(RemoteSession, AnUnreadableSourceFileMeansNoSourceAndSaysSo) {
  Rig r;
  fs::create_directories(r.dir / "remote");
  test::writeFile(r.dir / "remote" / "source.json", R"({"kind":"json","urls":["http://plain.example/"]})");
  RemoteSession s(r.env());
  s.load();
  EXPECT_FALSE(s.source());
  EXPECT_EQ(s.state().error, "config");
  EXPECT_EQ(s.state().errorAt, r.clock);
  EXPECT_EQ(r.log(), std::vector<std::string>{
                         "remote source file unreadable (a URL that is not https or not plain): no source until the "
                         "page gives one"});
}

}  // namespace
}  // namespace tovira
