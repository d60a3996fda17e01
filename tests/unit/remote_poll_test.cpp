#include "bridge/remote_poll.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "sys/base64.h"
#include "sys/sha256.h"
#include "test_support.h"

namespace tovira {
namespace {

namespace fs = std::filesystem;
using test::readFile;

const std::string kPub = "https://docs.example/spreadsheets/d/e/2PACX/pub?gid=";
const std::string kCache = "https://cache.example/pub/";
const std::string kDoc = "https://org.example/mosques/17.json";

// A stand-in for P-256 in the logic's tests: a "signature" is r = the
// message's SHA-256 and s = the key's X, each with its top bit cleared so
// that DER takes it as it is. One message's signature never fits another,
// nor another key's. The real check (CNG against openssl) runs under Wine.
std::array<uint8_t, 32> masked(std::array<uint8_t, 32> a) {
  a[0] &= 0x7F;
  a[0] |= 0x01;
  return a;
}
std::array<uint8_t, 32> xOf(const std::string& keyHex) {
  const auto key = publicKeyFromHex(keyHex);
  std::array<uint8_t, 32> x{};
  std::copy(key->begin(), key->begin() + 32, x.begin());
  return masked(x);
}
std::string fakeSign(const std::string& keyHex, std::string_view message) {
  const auto r = masked(sha256(message));
  const auto s = xOf(keyHex);
  std::string der = "\x30\x44\x02\x20";
  der.append(r.begin(), r.end());
  der += "\x02\x20";
  der.append(s.begin(), s.end());
  return der;
}
bool fakeVerify(const P256Pair& key, std::string_view message, const P256Pair& sig) {
  const auto r = masked(sha256(message));
  std::array<uint8_t, 32> x{};
  std::copy(key.begin(), key.begin() + 32, x.begin());
  const auto s = masked(x);
  return std::equal(r.begin(), r.end(), sig.begin()) && std::equal(s.begin(), s.end(), sig.begin() + 32);
}

const std::string kKey = "04" + std::string(64, '1') + std::string(64, '2');
const std::string kNextKey = "04" + std::string(64, '3') + std::string(64, '4');
const std::string kStrangerKey = "04" + std::string(64, '5') + std::string(64, '6');

std::string envelope(const std::string& doc, const std::string& der) {
  return R"({"payload":")" + encodeBase64(doc) + R"(","signature":")" + encodeBase64(der) + "\"}";
}

// One URL's answer as the site gives it; with an etag or lastModified the
// site answers a request that names it with a 304.
struct Route {
  uint32_t status = 200;
  std::string body;
  std::string etag, lastModified, location, retryAfter;
  FetchFault fault = FetchFault::None;
};
Route body(std::string b) {
  Route r;
  r.body = std::move(b);
  return r;
}
Route redirect(uint32_t status, std::string to) {
  Route r;
  r.status = status;
  r.location = std::move(to);
  return r;
}
Route statusOnly(uint32_t status, std::string retryAfter = "") {
  Route r;
  r.status = status;
  r.body = "<html>error</html>";
  r.retryAfter = std::move(retryAfter);
  return r;
}
Route fault(FetchFault f) {
  Route r;
  r.fault = f;
  return r;
}

struct Rig {
  test::TempDir dir;
  fs::path app = dir / "app";
  std::map<std::string, Route> site;
  std::vector<RemoteRequest> asked;
  FileOps files = systemFileOps();
  int64_t clock = 1767488400000;
  RemoteState state;

  Rig() { fs::create_directories(app); }

  RemoteEnv env() {
    RemoteEnv e;
    e.appDir = test::utf8(app);
    e.fetch = [this](const RemoteRequest& r) {
      asked.push_back(r);
      const auto it = site.find(r.url);
      const Route route = it == site.end() ? statusOnly(404) : it->second;
      RemoteResponse out;
      out.fault = route.fault;
      if (route.fault != FetchFault::None) {
        out.detail = "the system's words";
        return out;
      }
      out.status = route.status;
      out.etag = route.etag;
      out.lastModified = route.lastModified;
      out.location = route.location;
      out.retryAfter = route.retryAfter;
      const bool same = (!route.etag.empty() && r.ifNoneMatch == route.etag) ||
                        (!route.lastModified.empty() && r.ifModifiedSince == route.lastModified);
      if (route.status == 200 && same) out.status = 304;
      else if (route.status == 200) out.body = route.body;
      return out;
    };
    e.verify = fakeVerify;
    e.files = files;
    e.wallMs = [this] { return clock; };
    return e;
  }

  PollOutcome poll(const RemoteConfig& c) { return pollRemote(c, state, env()); }

  // The files below app\remote by name.
  std::map<std::string, std::string> stored() const {
    std::map<std::string, std::string> out;
    if (fs::exists(app / "remote"))
      for (const auto& e : fs::directory_iterator(app / "remote")) out[test::utf8(e.path().filename())] = readFile(e.path());
    return out;
  }
};

RemoteConfig sheet(size_t tabs) {
  RemoteConfig c;
  c.kind = RemoteKind::Sheet;
  for (size_t i = 0; i < tabs; ++i) c.urls.push_back(kPub + std::to_string(i) + "&single=true&output=csv");
  return c;
}
RemoteConfig json(RemoteSig sig = RemoteSig::None, std::vector<std::string> keys = {kKey, kNextKey}) {
  RemoteConfig c;
  c.kind = RemoteKind::Json;
  c.urls = {kDoc};
  c.sig = sig;
  c.keys = std::move(keys);
  return c;
}

// The published sheet's tabs behind their 307 to the cache host.
void serveSheet(Rig& r, const std::vector<std::string>& tabs, bool etags = true) {
  for (size_t i = 0; i < tabs.size(); ++i) {
    const std::string cached = kCache + "tab" + std::to_string(i) + "?v=" + std::to_string(sha256(tabs[i])[0]);
    r.site[kPub + std::to_string(i) + "&single=true&output=csv"] = redirect(307, cached);
    Route b = body(tabs[i]);
    if (etags) b.etag = "\"" + sha256Hex(tabs[i]).substr(0, 8) + "\"";
    r.site[cached] = b;
  }
}

const std::vector<std::string> kTabs = {"key,value\nmosqueName,Al-Noor\n", "date,fajr\n2027-01-04,06:12\n",
                                        "text,roles\n\"Eid prayer, 7:30\",main;women\n"};

TEST(RemotePoll, ASheetBehindItsRedirectIsStoredWholeAsRevisionOne) {
  Rig r;
  serveSheet(r, kTabs);
  const PollOutcome o = r.poll(sheet(3));
  ASSERT_EQ(o.result, PollOutcome::Result::Stored) << o.error << " " << o.detail;
  EXPECT_EQ(r.stored(), (std::map<std::string, std::string>{{"tab0.csv", kTabs[0]}, {"tab1.csv", kTabs[1]},
                                                            {"tab2.csv", kTabs[2]}}));
  EXPECT_EQ(r.state.rev, 1);
  EXPECT_EQ(r.state.files, (std::vector<std::string>{"remote/tab0.csv", "remote/tab1.csv", "remote/tab2.csv"}));
  EXPECT_EQ(r.state.kind, "sheet");
  EXPECT_EQ(r.state.checked, r.clock);
  EXPECT_EQ(r.state.changed, r.clock);
  EXPECT_EQ(r.state.error, "");
  EXPECT_EQ(r.asked.size(), 6u) << "each tab: the published URL and its cache host";
}

TEST(RemotePoll, NothingNewIsACheckWithoutAStore) {
  struct Case {
    const char* what;
    bool etags;
    bool lastModified;
  } cases[] = {{"ETag and 304", true, false}, {"Last-Modified and 304", false, true}, {"the body's hash", false, false}};
  for (const Case& c : cases) {
    Rig r;
    serveSheet(r, kTabs, c.etags);
    if (c.lastModified)
      for (auto& [url, route] : r.site)
        if (route.status == 200) route.lastModified = "Sun, 03 Jan 2027 22:00:00 GMT";
    ASSERT_EQ(r.poll(sheet(3)).result, PollOutcome::Result::Stored) << c.what;
    const auto before = r.stored();
    r.asked.clear();
    r.clock += 300000;
    const PollOutcome o = r.poll(sheet(3));
    EXPECT_EQ(o.result, PollOutcome::Result::Unchanged) << c.what;
    EXPECT_EQ(r.state.rev, 1) << c.what;
    EXPECT_EQ(r.state.checked, r.clock) << c.what;
    EXPECT_EQ(r.state.changed, r.clock - 300000) << c.what;
    EXPECT_EQ(r.stored(), before) << c.what;
    ASSERT_EQ(r.asked.size(), 6u) << c.what;
    // The validators go along on every hop, the redirect's too.
    for (const RemoteRequest& q : r.asked) {
      EXPECT_EQ(!q.ifNoneMatch.empty(), c.etags) << c.what << " " << q.url;
      EXPECT_EQ(!q.ifModifiedSince.empty(), c.lastModified) << c.what << " " << q.url;
    }
  }
}

TEST(RemotePoll, TheStoredBodyAgainAfterTheValidatorsWereForgottenIsNothingNew) {
  Rig r;
  serveSheet(r, kTabs);
  ASSERT_EQ(r.poll(sheet(3)).result, PollOutcome::Result::Stored);
  const RemoteState stored = r.state;
  r.state.validators.clear();  // the source was switched off and on again
  EXPECT_EQ(r.poll(sheet(3)).result, PollOutcome::Result::Unchanged);
  EXPECT_EQ(r.state.rev, 1);
  EXPECT_EQ(r.state.validators, stored.validators);
  // Fewer tabs of the same sheet: the same bodies, but another set.
  r.state.validators.clear();
  EXPECT_EQ(r.poll(sheet(2)).result, PollOutcome::Result::Stored);
  EXPECT_EQ(r.state.rev, 2);
  EXPECT_EQ(r.state.files, (std::vector<std::string>{"remote/tab0.csv", "remote/tab1.csv"}));
}

TEST(RemotePoll, OneChangedTabMakesANewRevisionOfTheWholeSet) {
  Rig r;
  serveSheet(r, kTabs);
  ASSERT_EQ(r.poll(sheet(3)).result, PollOutcome::Result::Stored);
  std::vector<std::string> next = kTabs;
  next[1] = "date,fajr\n2027-01-04,06:13\n";
  serveSheet(r, next);
  EXPECT_EQ(r.poll(sheet(3)).result, PollOutcome::Result::Stored);
  EXPECT_EQ(r.state.rev, 2);
  EXPECT_EQ(r.stored(), (std::map<std::string, std::string>{{"tab0.csv", kTabs[0]}, {"tab1.csv", next[1]},
                                                            {"tab2.csv", kTabs[2]}}));
}

// Every way a check can fail, each from a stored set: the set, its
// revision, its validators and the last good check stay as they were.
TEST(RemotePoll, EachFailureLeavesTheStoredSetAndGivesItsCode) {
  const std::string a = "https://a.example/x", b = "https://b.example/y";
  struct Case {
    const char* what;
    std::map<std::string, Route> site;  // replaces the routes of tab 0's published URL and beyond
    std::string error;
    std::optional<int64_t> retryAfter;
  } cases[] = {
      {"404", {{kPub + "0&single=true&output=csv", statusOnly(404)}}, "http-404", std::nullopt},
      {"500 (its Retry-After is not for a 500)",
       {{kPub + "0&single=true&output=csv", statusOnly(500, "120")}}, "http-500", std::nullopt},
      {"503 with Retry-After", {{kPub + "0&single=true&output=csv", statusOnly(503, "120")}}, "http-503",
       120000},
      {"429 with Retry-After", {{kPub + "0&single=true&output=csv", statusOnly(429, "7")}}, "http-429", 7000},
      {"no network", {{kPub + "0&single=true&output=csv", fault(FetchFault::Net)}}, "net", std::nullopt},
      {"time out", {{kPub + "0&single=true&output=csv", fault(FetchFault::Timeout)}}, "timeout", std::nullopt},
      {"certificate", {{kPub + "0&single=true&output=csv", fault(FetchFault::Tls)}}, "tls", std::nullopt},
      {"too big", {{kPub + "0&single=true&output=csv", fault(FetchFault::TooBig)}}, "too-big", std::nullopt},
      {"redirect loop", {{kPub + "0&single=true&output=csv", redirect(302, a)}, {a, redirect(307, b)}, {b, redirect(301, a)}},
       "redirect", std::nullopt},
      {"redirect to plain http", {{kPub + "0&single=true&output=csv", redirect(307, "http://cache.example/tab0")}},
       "redirect", std::nullopt},
      {"redirect without a Location", {{kPub + "0&single=true&output=csv", redirect(302, "")}}, "redirect", std::nullopt},
      {"redirect to another scheme", {{kPub + "0&single=true&output=csv", redirect(302, "file:///C:/Windows")}},
       "redirect", std::nullopt},
      {"a sign-in page in place of the CSV",
       {{kPub + "0&single=true&output=csv", body("\xEF\xBB\xBF\r\n  <!DOCTYPE html><html>Sign in</html>")}}, "content",
       std::nullopt},
      {"the last tab fails after the first changed",
       {{kPub + "0&single=true&output=csv", body("key,value\nmosqueName,Changed\n")},
        {kPub + "2&single=true&output=csv", statusOnly(500)}},
       "http-500", std::nullopt},
  };
  for (const Case& c : cases) {
    Rig r;
    serveSheet(r, kTabs);
    ASSERT_EQ(r.poll(sheet(3)).result, PollOutcome::Result::Stored);
    const auto files = r.stored();
    const RemoteState good = r.state;
    for (const auto& [url, route] : c.site) r.site[url] = route;
    r.clock += 300000;
    const PollOutcome o = r.poll(sheet(3));
    EXPECT_EQ(o.result, PollOutcome::Result::Failed) << c.what;
    EXPECT_EQ(o.error, c.error) << c.what;
    EXPECT_EQ(o.retryAfterMs, c.retryAfter) << c.what;
    EXPECT_EQ(o.detail.find("2PACX"), std::string::npos) << c.what << ": the log never names the path";
    EXPECT_EQ(r.stored(), files) << c.what;
    RemoteState expected = good;
    expected.error = c.error;
    expected.errorAt = r.clock;
    EXPECT_EQ(r.state, expected) << c.what;
  }
}

TEST(RemotePoll, A304ToARequestThatNamedNoCopyIsAnError) {
  Rig r;
  r.site[kDoc] = statusOnly(304);
  EXPECT_EQ(r.poll(json()).error, "http-304");
  EXPECT_TRUE(r.stored().empty());
}

TEST(RemotePoll, FiveRedirectsAreFollowedASixthIsNot) {
  for (int hops : {5, 6}) {
    Rig r;
    RemoteConfig c = json();
    std::string at = kDoc;
    for (int i = 1; i <= hops; ++i) {
      const std::string next = "https://hop" + std::to_string(i) + ".example/d";
      r.site[at] = redirect(i % 2 ? 302 : 308, next);
      at = next;
    }
    r.site[at] = body("{}");
    EXPECT_EQ(r.poll(c).error, hops == 5 ? "" : "redirect") << hops;
  }
}

TEST(RemotePoll, SignedDocumentsAreStoredOnlyWithAPinnedKeysSignature) {
  const std::string doc = R"({"mosqueId":"m17","serial":42,"issued":"2027-01-04T00:00:00Z","settings":{}})";
  struct Case {
    const char* what;
    RemoteSig sig;
    std::map<std::string, Route> site;
    std::string error;
  } cases[] = {
      {"detached, the key in use", RemoteSig::Detached, {{kDoc, body(doc)}, {kDoc + ".sig", body(fakeSign(kKey, doc))}}, ""},
      {"detached, the next key", RemoteSig::Detached,
       {{kDoc, body(doc)}, {kDoc + ".sig", body(fakeSign(kNextKey, doc))}}, ""},
      {"detached, a stranger's key", RemoteSig::Detached,
       {{kDoc, body(doc)}, {kDoc + ".sig", body(fakeSign(kStrangerKey, doc))}}, "signature"},
      {"detached, another document's signature", RemoteSig::Detached,
       {{kDoc, body(doc)}, {kDoc + ".sig", body(fakeSign(kKey, doc + " "))}}, "signature"},
      {"detached, no DER", RemoteSig::Detached, {{kDoc, body(doc)}, {kDoc + ".sig", body("garbage")}}, "signature"},
      {"detached, the signature missing", RemoteSig::Detached, {{kDoc, body(doc)}}, "http-404"},
      {"embedded", RemoteSig::Embedded, {{kDoc, body(envelope(doc, fakeSign(kKey, doc)))}}, ""},
      {"embedded, a stranger's key", RemoteSig::Embedded, {{kDoc, body(envelope(doc, fakeSign(kStrangerKey, doc)))}},
       "signature"},
      {"embedded, the payload changed", RemoteSig::Embedded,
       {{kDoc, body(envelope(doc + "\n", fakeSign(kKey, doc)))}}, "signature"},
      {"embedded, no envelope", RemoteSig::Embedded, {{kDoc, body(doc)}}, "envelope"},
      {"embedded, an extra member", RemoteSig::Embedded,
       {{kDoc, body(envelope(doc, fakeSign(kKey, doc)).substr(0, envelope(doc, fakeSign(kKey, doc)).size() - 1) +
                    R"(,"serial":99})")}},
       "envelope"},
      {"unsigned, taken as it is", RemoteSig::None, {{kDoc, body(doc)}}, ""},
      {"unsigned, an error page", RemoteSig::None, {{kDoc, body("<html>502 Bad Gateway</html>")}}, "content"},
      {"unsigned, a JSON array", RemoteSig::None, {{kDoc, body("[1,2]")}}, "content"},
      {"embedded, the payload no object", RemoteSig::Embedded,
       {{kDoc, body(envelope("\"x\"", fakeSign(kKey, "\"x\"")))}}, "content"},
  };
  for (const Case& c : cases) {
    Rig r;
    r.site = c.site;
    const PollOutcome o = r.poll(json(c.sig));
    EXPECT_EQ(o.error, c.error) << c.what;
    if (c.error.empty()) {
      EXPECT_EQ(r.stored(), (std::map<std::string, std::string>{{"doc.json", doc}})) << c.what << ": the payload alone";
      EXPECT_EQ(r.state.files, std::vector<std::string>{"remote/doc.json"});
      EXPECT_EQ(r.state.rev, 1);
    } else {
      EXPECT_TRUE(r.stored().empty()) << c.what;
      EXPECT_EQ(r.state.rev, 0) << c.what;
    }
  }
}

TEST(RemotePoll, ASignedDocumentSeenBeforeIsNotFetchedWithItsSignatureAgain) {
  const std::string doc = R"({"serial":1})";
  Rig r;
  r.site[kDoc] = body(doc);
  r.site[kDoc].etag = "\"v1\"";
  r.site[kDoc + ".sig"] = body(fakeSign(kKey, doc));
  ASSERT_EQ(r.poll(json(RemoteSig::Detached)).result, PollOutcome::Result::Stored);
  r.asked.clear();
  EXPECT_EQ(r.poll(json(RemoteSig::Detached)).result, PollOutcome::Result::Unchanged);
  ASSERT_EQ(r.asked.size(), 1u);
  EXPECT_EQ(r.asked[0].ifNoneMatch, "\"v1\"");
}

TEST(RemotePoll, ARenameThatFailsPutsBackEveryFileAlreadyReplaced) {
  Rig r;
  serveSheet(r, kTabs);
  ASSERT_EQ(r.poll(sheet(3)).result, PollOutcome::Result::Stored);
  const auto before = r.stored();
  const RemoteState good = r.state;
  std::vector<std::string> next = {"a\n", "b\n", "c\n"};
  serveSheet(r, next);
  const FileOps real = systemFileOps();
  r.files.renameReplacing = [real](const std::string& from, const std::string& to) -> MaybeError {
    if (from.find("tab2.csv.part") != std::string::npos) return makeError("the disk said no");
    return real.renameReplacing(from, to);
  };
  const PollOutcome o = r.poll(sheet(3));
  EXPECT_EQ(o.error, "store");
  EXPECT_EQ(r.stored(), before) << "tab0 and tab1 were put back; no .part or .old left";
  EXPECT_EQ(r.state.rev, good.rev);
  EXPECT_EQ(r.state.validators, good.validators);
}

TEST(RemotePoll, ALocationIsReadAgainstTheURLThatGaveIt) {
  struct Case {
    const char* base;
    const char* location;
    std::optional<std::string> url;
  } cases[] = {
      {"https://a.example/p/q?x=1", "https://b.example/r", "https://b.example/r"},
      {"https://a.example/p/q?x=1", "HTTP://b.example/r", "HTTP://b.example/r"},
      {"https://a.example/p/q?x=1", "//c.example/s", "https://c.example/s"},
      {"https://a.example:8443/p/q?x=1", "/t?y=2", "https://a.example:8443/t?y=2"},
      {"https://a.example/p/q?x=1", "?y=2", "https://a.example/p/q?y=2"},
      {"https://a.example/p/q?x=1", "r", "https://a.example/p/r"},
      {"https://a.example?x=1", "r", "https://a.example/r"},
      {"https://a.example/p/q", "", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(resolveLocation(c.base, c.location), c.url) << c.base << " + " << c.location;
}

}  // namespace
}  // namespace tovira
