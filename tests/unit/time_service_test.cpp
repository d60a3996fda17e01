#include "bridge/time_service.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sys/log.h"
#include "test_support.h"

namespace tovira {
namespace {

// An integer member of a flat reply; the exact texts are checked elsewhere.
int64_t member(const std::string& json, const std::string& name) {
  const size_t at = json.find("\"" + name + "\":");
  EXPECT_NE(at, std::string::npos) << name << " in " << json;
  return at == std::string::npos ? 0 : std::stoll(json.substr(at + name.size() + 3));
}

TimeSample sample(int64_t serverMs, int64_t tickMs, int64_t rttMs) { return {serverMs, tickMs, rttMs, true}; }

// Sources that record who was asked, with clocks that record when they were read.
struct Fakes {
  std::vector<std::string> asked;
  std::vector<TimeSample> ntpAnswers;
  TimeSample httpAnswer;
  int64_t wall = 1765000000999, tick = 10000;

  TimeSources sources() {
    TimeSources s;
    for (size_t i = 0; i < ntpAnswers.size(); ++i) {
      s.ntp.push_back([this, i] {
        asked.push_back("ntp" + std::to_string(i + 1));
        return ntpAnswers[i];
      });
    }
    s.http = [this] {
      asked.push_back("http");
      return httpAnswer;
    };
    s.wallMs = [this] {
      asked.push_back("wall");
      return wall;
    };
    s.tickMs = [this] {
      asked.push_back("tick");
      return tick;
    };
    return s;
  }
};

using Asked = std::vector<std::string>;

TEST(TimeReply, ExactJsonForOkOneAndOkZero) {
  EXPECT_EQ(timeReply(10000, 1765000000999, sample(1765000000500, 9000, 12), "ntp"),
            R"({"mono":10000,"ok":1,"rtt":12,"src":"ntp","sys":1765000000999,"t":1765000001500})");
  EXPECT_EQ(timeReply(10000, 1765000000999, sample(1765000000500, 9000, 0), "http"),
            R"({"mono":10000,"ok":1,"rtt":0,"src":"http","sys":1765000000999,"t":1765000001500})");
  EXPECT_EQ(timeReply(10000, 1765000000999, TimeSample{}, ""), R"({"mono":10000,"ok":0,"sys":1765000000999})");
}

TEST(GetTime, TheFirstValidServerWinsAndNoOtherSourceIsAsked) {
  Fakes f;
  f.ntpAnswers = {sample(1765000000500, 9000, 12), sample(1, 2, 3), sample(1, 2, 3), sample(1, 2, 3)};
  const std::string reply = getTime(f.sources());
  EXPECT_EQ(reply, R"({"mono":10000,"ok":1,"rtt":12,"src":"ntp","sys":1765000000999,"t":1765000001500})");
  EXPECT_EQ(f.asked, (Asked{"ntp1", "wall", "tick"})) << "the wall clock is read just before the ticks";
}

TEST(GetTime, InvalidServersMoveOnToTheNext) {
  Fakes f;
  f.ntpAnswers = {TimeSample{}, TimeSample{}, sample(1765000000000, 10000, 40), sample(1, 2, 3)};
  EXPECT_EQ(getTime(f.sources()),
            R"({"mono":10000,"ok":1,"rtt":40,"src":"ntp","sys":1765000000999,"t":1765000000000})");
  EXPECT_EQ(f.asked, (Asked{"ntp1", "ntp2", "ntp3", "wall", "tick"}));
}

TEST(GetTime, WithoutAnyServerTheHttpDateIsUsed) {
  Fakes f;
  f.ntpAnswers = {TimeSample{}, TimeSample{}, TimeSample{}, TimeSample{}};
  f.httpAnswer = sample(1765000000500, 9500, 230);
  EXPECT_EQ(getTime(f.sources()),
            R"({"mono":10000,"ok":1,"rtt":230,"src":"http","sys":1765000000999,"t":1765000001000})");
  EXPECT_EQ(f.asked, (Asked{"ntp1", "ntp2", "ntp3", "ntp4", "http", "wall", "tick"}));
}

TEST(GetTime, EverySourceFailingGivesMonoOkZeroSysAndOneLogLine) {
  test::TempDir dir;
  setLogFolder(dir.str());
  Fakes f;
  f.ntpAnswers = {TimeSample{}, TimeSample{}, TimeSample{}, TimeSample{}};
  EXPECT_EQ(getTime(f.sources()), R"({"mono":10000,"ok":0,"sys":1765000000999})");
  setLogFolder("");
  const std::string log = test::readFile(dir / "tovira.log");
  ASSERT_GE(log.size(), 20u);
  EXPECT_EQ(log.substr(19), " time sync failed\r\n") << log;
}

TEST(GetTime, ASuccessWritesNoLogLine) {
  test::TempDir dir;
  setLogFolder(dir.str());
  Fakes f;
  f.ntpAnswers = {TimeSample{}, sample(5, 5, 5)};
  getTime(f.sources());
  setLogFolder("");
  EXPECT_FALSE(std::filesystem::exists(dir / "tovira.log"));
}

TEST(GetTime, TMinusMonoStaysWhenTheSameSampleIsUsedLater) {
  Fakes f;
  f.ntpAnswers = {sample(1765000000500, 9000, 12)};
  const std::string first = getTime(f.sources());
  f.tick += 1000;
  f.wall += 1000;
  const std::string later = getTime(f.sources());
  EXPECT_EQ(member(later, "mono") - member(first, "mono"), 1000);
  EXPECT_EQ(member(later, "t") - member(first, "t"), 1000);
  EXPECT_EQ(member(later, "t") - member(later, "mono"), member(first, "t") - member(first, "mono"));
}

// httpTime's rules over a fake network and a fake tick counter.
struct FakeWeb {
  struct Answer {
    std::optional<std::string> date;  // nothing: the request failed
    int64_t takesMs;
  };
  std::vector<Answer> answers;
  std::vector<std::string> asked;
  int64_t tick = 20000;
  TimeSample run() {
    std::vector<std::string> urls;
    for (size_t i = 0; i < answers.size(); ++i) urls.push_back("https://source" + std::to_string(i + 1) + "/");
    const DateHeadFn head = [this](const std::string& url) {
      asked.push_back(url);
      const Answer& a = answers[asked.size() - 1];
      tick += a.takesMs;
      return a.date;
    };
    return httpTimeVia(urls, head, [this] { return tick; });
  }
};

constexpr char kDate[] = "Sun, 06 Nov 1994 08:49:37 GMT";
constexpr int64_t kDateMs = 784111777000;

TEST(HttpTime, TheMiddleOfTheDatesSecondTiedToTheMiddleOfTheRequest) {
  FakeWeb web;
  web.answers = {{kDate, 501}};
  const TimeSample s = web.run();
  ASSERT_TRUE(s.ok);
  EXPECT_EQ(s.serverMs, kDateMs + 500);
  EXPECT_EQ(s.tickMs, 20250);  // (20000 + 20501) / 2, truncated
  EXPECT_EQ(s.rttMs, 501);
}

TEST(HttpTime, EachKindOfFailureMovesOnToTheNextSource) {
  struct Case {
    const char* what;
    FakeWeb::Answer first;
    bool firstUsed;
  } cases[] = {
      {"request failed", {std::nullopt, 10}, false},
      {"no Date header", {"", 10}, false},
      {"unreadable Date", {"yesterday", 10}, false},
      {"3000 ms is used", {kDate, 3000}, true},
      {"3001 ms is too slow", {kDate, 3001}, false},
      {"asctime with a padded day", {"Sun Nov  6 08:49:37 1994", 10}, true},
      {"RFC 850", {"Sunday, 06-Nov-94 08:49:37 GMT", 10}, true},
  };
  for (const Case& c : cases) {
    FakeWeb web;
    web.answers = {c.first, {"Thu, 01 Jan 2026 00:00:00 GMT", 20}};
    const TimeSample s = web.run();
    ASSERT_TRUE(s.ok) << c.what;
    if (c.firstUsed) {
      EXPECT_EQ(s.serverMs, kDateMs + 500) << c.what;
      EXPECT_EQ(s.rttMs, c.first.takesMs) << c.what;
      EXPECT_EQ(web.asked.size(), 1u) << c.what;
    } else {
      EXPECT_EQ(s.serverMs, 1767225600000 + 500) << c.what;
      EXPECT_EQ(s.rttMs, 20) << c.what;
      EXPECT_EQ(web.asked.size(), 2u) << c.what;
    }
  }
}

TEST(HttpTime, NoSourceGivesAnInvalidSample) {
  FakeWeb web;
  web.answers = {{std::nullopt, 6000}, {kDate, 3500}};
  const TimeSample s = web.run();
  EXPECT_FALSE(s.ok);
  EXPECT_EQ(s.serverMs, 0);
  EXPECT_EQ(s.rttMs, 0);
  EXPECT_EQ(web.asked.size(), 2u);
}

}  // namespace
}  // namespace tovira
