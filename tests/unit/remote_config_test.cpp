#include "bridge/remote_config.h"

#include <gtest/gtest.h>

#include <string>

namespace tovira {
namespace {

const std::string kKey = "04" + std::string(64, 'a') + std::string(64, 'B');
const std::string kKey2 = "04" + std::string(128, '7');
const std::string kSheet = "https://docs.google.com/spreadsheets/d/e/2PACX-1v/pub?gid=0&single=true&output=csv";
const std::string kDoc = "https://mosques.example.org/m/17.json";

std::string q(const std::string& s) { return "\"" + s + "\""; }

TEST(RemoteConfig, AcceptsEachKindOfSourceAndWritesItCanonically) {
  struct Case {
    std::string json, canonical;
  } cases[] = {
      {R"({"kind":"off"})", R"({"keys":[],"kind":"off","ping":"","sig":"none","urls":[]})"},
      {R"({"kind":"sheet","urls":[)" + q(kSheet) + "," + q(kSheet + "&gid=2") + "]}",
       R"({"keys":[],"kind":"sheet","ping":"","sig":"none","urls":[)" + q(kSheet) + "," + q(kSheet + "&gid=2") + "]}"},
      {R"({"urls":[)" + q(kDoc) + R"(],"kind":"json","sig":"detached","keys":[)" + q(kKey) + "," + q(kKey2) + "]}",
       R"({"keys":[)" + q(kKey) + "," + q(kKey2) + R"(],"kind":"json","ping":"","sig":"detached","urls":[)" + q(kDoc) +
           "]}"},
      {R"({"kind":"json","urls":[)" + q(kDoc) + R"(],"sig":"embedded","keys":[)" + q(kKey) +
           R"(],"ping":"https://hc-ping.com/5f1e"})",
       R"({"keys":[)" + q(kKey) + R"(],"kind":"json","ping":"https://hc-ping.com/5f1e","sig":"embedded","urls":[)" +
           q(kDoc) + "]}"},
      // The fleet heartbeat goes on without a source.
      {R"({"kind":"off","urls":[],"sig":"none","keys":[],"ping":"https://push.example.net:3001/api/push/x"})",
       R"({"keys":[],"kind":"off","ping":"https://push.example.net:3001/api/push/x","sig":"none","urls":[]})"},
      {R"({"kind":"json","urls":["HTTPS://Host.Example/doc"]})",
       R"({"keys":[],"kind":"json","ping":"","sig":"none","urls":["HTTPS://Host.Example/doc"]})"},
  };
  for (const Case& c : cases) {
    const RemoteConfigCheck got = parseRemoteConfig(c.json);
    ASSERT_TRUE(got.config) << c.json << ": " << got.why;
    EXPECT_EQ(remoteConfigJson(*got.config), c.canonical) << c.json;
    // What the host keeps reads back as the same source.
    const RemoteConfigCheck again = parseRemoteConfig(remoteConfigJson(*got.config));
    ASSERT_TRUE(again.config);
    EXPECT_EQ(*again.config, *got.config);
  }
}

TEST(RemoteConfig, RefusesAnyFaultWithItsReason) {
  const std::string longUrl = "https://h.example/" + std::string(kRemoteMostUrlBytes - 18 + 1, 'p');
  const std::string justUrl = "https://h.example/" + std::string(kRemoteMostUrlBytes - 18, 'p');
  ASSERT_TRUE(parseRemoteConfig(R"({"kind":"json","urls":[)" + q(justUrl) + "]}").config) << "2048 bytes is allowed";
  struct Case {
    std::string json, why;
  } cases[] = {
      {"", "not a JSON object of strings and string arrays"},
      {R"({"kind":"json","urls":[")" + kDoc + R"("],"extra":1})", "unknown member"},
      {R"({"kind":"off","__proto__":"x"})", "unknown member"},
      {R"({"urls":[]})", "a member missing or of the wrong type"},
      {R"({"kind":1})", "a member missing or of the wrong type"},
      {R"({"kind":"json","urls":")" + kDoc + R"("})", "a member missing or of the wrong type"},
      {R"({"kind":"off","keys":")" + kKey + R"("})", "a member missing or of the wrong type"},
      {R"({"kind":"off","ping":[]})", "a member missing or of the wrong type"},
      {R"({"kind":"JSON","urls":[")" + kDoc + R"("]})", "unknown kind"},
      {R"({"kind":"json","urls":[")" + kDoc + R"("],"sig":"both"})", "unknown signature form"},
      {R"({"kind":"sheet","urls":[]})", "a sheet without a URL"},
      {R"({"kind":"sheet","urls":["https://a.b/1","https://a.b/2","https://a.b/3","https://a.b/4"]})",
       "more than three URLs"},
      {R"({"kind":"json","urls":[]})", "a JSON source takes exactly one URL"},
      {R"({"kind":"json","urls":["https://a.b/1","https://a.b/2"]})", "a JSON source takes exactly one URL"},
      {R"({"kind":"json","urls":["http://a.b/doc.json"]})", "a URL that is not https or not plain"},
      {R"({"kind":"json","urls":["file:///C:/x"]})", "a URL that is not https or not plain"},
      {R"({"kind":"json","urls":["https://"]})", "a URL that is not https or not plain"},
      {R"({"kind":"json","urls":["https:///path"]})", "a URL that is not https or not plain"},
      {R"({"kind":"json","urls":["https://user:pw@a.b/doc"]})", "a URL that is not https or not plain"},
      {R"({"kind":"json","urls":["https://a.b/a b"]})", "a URL that is not https or not plain"},
      {R"({"kind":"json","urls":["https://a.b/x\r\nHost: evil"]})", "a URL that is not https or not plain"},
      {R"({"kind":"json","urls":["https://a.b/\u0627"]})", "a URL that is not https or not plain"},
      {R"({"kind":"json","urls":["https://a.b/doc#frag"]})", "a URL that is not https or not plain"},
      {R"({"kind":"json","urls":[)" + q(longUrl) + "]}", "a URL that is not https or not plain"},
      {R"({"kind":"off","ping":"http://hc-ping.com/x"})", "a heartbeat URL that is not https or not plain"},
      {R"({"kind":"json","urls":[")" + kDoc + R"("],"keys":[")" + kKey + R"(",")" + kKey + R"(",")" + kKey2 + R"("]})",
       "more than two keys"},
      {R"({"kind":"json","urls":[")" + kDoc + R"("],"keys":["04abc"]})",
       "a key that does not read as a P-256 public key"},
      {R"({"kind":"json","urls":[")" + kDoc + R"("],"keys":[")" + kKey.substr(2) + R"(00"]})",
       "a key that does not read as a P-256 public key"},
      {R"({"kind":"json","urls":[")" + kDoc + R"("],"sig":"detached"})",
       "a signature asked for without a JSON source and a key"},
      {R"({"kind":"sheet","urls":[")" + kSheet + R"("],"sig":"embedded","keys":[")" + kKey + R"("]})",
       "a signature asked for without a JSON source and a key"},
  };
  for (const Case& c : cases) {
    const RemoteConfigCheck got = parseRemoteConfig(c.json);
    EXPECT_FALSE(got.config) << c.json;
    EXPECT_EQ(got.why, c.why) << c.json;
  }
}

TEST(RemoteConfig, TheLogNamesTheHostOnly) {
  EXPECT_EQ(urlHost(kSheet), "docs.google.com");
  EXPECT_EQ(urlHost("https://localhost:11446?x=1"), "localhost:11446");
  EXPECT_EQ(urlHost("https://h.example"), "h.example");
  EXPECT_EQ(urlHost("http://h.example/x"), "");
}

TEST(Ping, TheQueryCarriesOnlyUrlEncodedFields) {
  EXPECT_TRUE(pingQueryAllowed(""));
  EXPECT_TRUE(pingQueryAllowed("id=3f2a-9c&role=women&build=2207&serial=41&age=310&offset=-120"));
  EXPECT_TRUE(pingQueryAllowed("role=%D9%85._~"));
  EXPECT_TRUE(pingQueryAllowed(std::string(kPingMostQueryBytes, 'a')));
  EXPECT_FALSE(pingQueryAllowed(std::string(kPingMostQueryBytes + 1, 'a')));
  for (const char* bad : {"a b", "a=b#c", "a=/etc", "a=b?c", "a=\r\n", "a=+", "a=\"", "a=\xd9\x85", "a=b;c"})
    EXPECT_FALSE(pingQueryAllowed(bad)) << bad;
  EXPECT_EQ(pingUrl("https://hc-ping.com/u", "id=1&role=main"), "https://hc-ping.com/u?id=1&role=main");
  EXPECT_EQ(pingUrl("https://k.example/api/push/t?status=up", "id=1"), "https://k.example/api/push/t?status=up&id=1");
  EXPECT_EQ(pingUrl("https://hc-ping.com/u", ""), "https://hc-ping.com/u");
}

}  // namespace
}  // namespace tovira
