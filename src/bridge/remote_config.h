// The screen's remote source as the page gives it ("remote:<json>"), checked
// before the host fetches anything: what kind of source, its URLs, how its
// documents are signed and with which pinned keys, and the fleet heartbeat's
// URL. The page's JSON is outside input and is read strictly; the host keeps
// the checked source in its own canonical form (installDir\remote\source.json)
// and reads that back the same way at start.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovira {

enum class RemoteKind { Off, Sheet, Json };
enum class RemoteSig { None, Detached, Embedded };

inline constexpr size_t kRemoteMostUrls = 3;
inline constexpr size_t kRemoteMostUrlBytes = 2048;
inline constexpr size_t kRemoteMostKeys = 2;  // the key in use and the next one, for rotation
inline constexpr size_t kPingMostQueryBytes = 512;

struct RemoteConfig {
  RemoteKind kind = RemoteKind::Off;
  std::vector<std::string> urls;  // sheet: one per tab; json: exactly one
  RemoteSig sig = RemoteSig::None;
  std::vector<std::string> keys;  // "04" + 128 hex digits each
  std::string ping;               // the fleet heartbeat's https URL, or empty
  bool operator==(const RemoteConfig&) const = default;
};

struct RemoteConfigCheck {
  std::optional<RemoteConfig> config;
  std::string why;  // for the log when config is empty
};

// The members kind ("off"|"sheet"|"json", required), urls, sig
// ("none"|"detached"|"embedded"), keys and ping; any other member, a wrong
// type or a value outside its bounds refuses the whole source. Every URL is
// https with a host, at most 2048 bytes of printable ASCII; a sheet has one to
// three URLs and a json source exactly one; at most two keys, each one that
// parses; a signature only for json and with at least one key.
RemoteConfigCheck parseRemoteConfig(std::string_view json);

// The canonical text of a checked source: members in name order, each given.
std::string remoteConfigJson(const RemoteConfig& config);

std::string_view kindName(RemoteKind kind);

// "host[:port]" of an https URL ("" when it has none): what the log names,
// never the path or query, which may carry a sheet's private publishing id
// or a heartbeat's token.
std::string urlHost(std::string_view url);

// Whether an https URL is one the host may ask: the rule parseRemoteConfig
// applies to each URL, also used for the redirects a source answers with.
bool acceptableHttpsUrl(std::string_view url);

// The heartbeat's query as the page makes it: at most 512 bytes of
// [A-Za-z0-9._~%=&-], so that nothing but URL-encoded fields leaves the PC.
bool pingQueryAllowed(std::string_view query);

// The heartbeat's URL: the configured URL with the query appended after
// "?" (or "&" when the URL already has a query); the URL alone for an empty query.
std::string pingUrl(std::string_view base, std::string_view query);

}  // namespace tovira
