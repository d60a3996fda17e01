#include "bridge/remote_config.h"

#include "bridge/json_reader.h"
#include "bridge/json_writer.h"
#include "sys/ascii.h"
#include "sys/ecdsa.h"

namespace tovira {
namespace {

constexpr std::string_view kHttps = "https://";

// Printable ASCII without the characters a URL never carries unescaped;
// "#" too: a fragment never reaches the server.
bool urlByte(char c) {
  if (c <= 0x20 || c >= 0x7F) return false;
  for (const char bad : std::string_view("\"<>\\^`{|}#"))
    if (c == bad) return false;
  return true;
}

RemoteConfigCheck refuse(std::string why) { return {std::nullopt, std::move(why)}; }

}  // namespace

bool acceptableHttpsUrl(std::string_view url) {
  if (url.size() > kRemoteMostUrlBytes || url.size() <= kHttps.size()) return false;
  if (!equalsIgnoringAsciiCase(url.substr(0, kHttps.size()), kHttps)) return false;
  for (const char c : url)
    if (!urlByte(c)) return false;
  const std::string host = urlHost(url);
  // No user name or password before the host: they would be sent along.
  return !host.empty() && host.front() != ':' && host.find('@') == std::string::npos;
}

std::string urlHost(std::string_view url) {
  if (url.size() < kHttps.size() || !equalsIgnoringAsciiCase(url.substr(0, kHttps.size()), kHttps)) return {};
  std::string_view rest = url.substr(kHttps.size());
  const size_t end = rest.find_first_of("/?");
  return std::string(rest.substr(0, end));
}

std::string_view kindName(RemoteKind kind) {
  switch (kind) {
    case RemoteKind::Sheet: return "sheet";
    case RemoteKind::Json: return "json";
    default: return "off";
  }
}

namespace {

std::string_view sigName(RemoteSig sig) {
  switch (sig) {
    case RemoteSig::Detached: return "detached";
    case RemoteSig::Embedded: return "embedded";
    default: return "none";
  }
}

}  // namespace

RemoteConfigCheck parseRemoteConfig(std::string_view json) {
  const auto members = readFlatJson(json);
  if (!members) return refuse("not a JSON object of strings and string arrays");
  for (const JsonMember& m : *members)
    if (m.name != "kind" && m.name != "urls" && m.name != "sig" && m.name != "keys" && m.name != "ping")
      return refuse("unknown member");
  const auto text = [&](std::string_view name, const char* fallback, std::string& out) {
    const JsonValue* v = findMember(*members, name);
    if (!v) {
      if (!fallback) return false;
      out = fallback;
      return true;
    }
    out = v->text;
    return v->kind == JsonValue::Kind::String;
  };
  const auto list = [&](std::string_view name, std::vector<std::string>& out) {
    const JsonValue* v = findMember(*members, name);
    if (!v) return true;
    out = v->list;
    return v->kind == JsonValue::Kind::StringList;
  };

  RemoteConfig c;
  std::string kind, sig;
  if (!text("kind", nullptr, kind) || !text("sig", "none", sig) || !text("ping", "", c.ping) ||
      !list("urls", c.urls) || !list("keys", c.keys))
    return refuse("a member missing or of the wrong type");
  if (kind == "off") c.kind = RemoteKind::Off;
  else if (kind == "sheet") c.kind = RemoteKind::Sheet;
  else if (kind == "json") c.kind = RemoteKind::Json;
  else return refuse("unknown kind");
  if (sig == "none") c.sig = RemoteSig::None;
  else if (sig == "detached") c.sig = RemoteSig::Detached;
  else if (sig == "embedded") c.sig = RemoteSig::Embedded;
  else return refuse("unknown signature form");

  if (c.urls.size() > kRemoteMostUrls) return refuse("more than three URLs");
  if (c.kind == RemoteKind::Sheet && c.urls.empty()) return refuse("a sheet without a URL");
  if (c.kind == RemoteKind::Json && c.urls.size() != 1) return refuse("a JSON source takes exactly one URL");
  for (const std::string& url : c.urls)
    if (!acceptableHttpsUrl(url)) return refuse("a URL that is not https or not plain");
  if (!c.ping.empty() && !acceptableHttpsUrl(c.ping)) return refuse("a heartbeat URL that is not https or not plain");
  if (c.keys.size() > kRemoteMostKeys) return refuse("more than two keys");
  for (const std::string& key : c.keys)
    if (!publicKeyFromHex(key)) return refuse("a key that does not read as a P-256 public key");
  if (c.sig != RemoteSig::None && (c.kind != RemoteKind::Json || c.keys.empty()))
    return refuse("a signature asked for without a JSON source and a key");
  return {std::move(c), {}};
}

std::string remoteConfigJson(const RemoteConfig& c) {
  return JsonObject()
      .add("keys", c.keys)
      .add("kind", kindName(c.kind))
      .add("ping", c.ping)
      .add("sig", sigName(c.sig))
      .add("urls", c.urls)
      .str();
}

bool pingQueryAllowed(std::string_view query) {
  if (query.size() > kPingMostQueryBytes) return false;
  for (const char c : query) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
                    c == '_' || c == '~' || c == '%' || c == '=' || c == '&' || c == '-';
    if (!ok) return false;
  }
  return true;
}

std::string pingUrl(std::string_view base, std::string_view query) {
  std::string url(base);
  if (query.empty()) return url;
  url += url.find('?') == std::string::npos ? '?' : '&';
  url += query;
  return url;
}

}  // namespace tovira
