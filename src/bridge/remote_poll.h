// One check of the remote source: each URL asked conditionally (the ETag
// and Last-Modified it last gave), redirects followed here, at most five and
// https only, every body at most kRemoteMaxBytes, a signature checked where
// one is asked for, a body that cannot be what the source means refused (a
// web page for a sheet, anything but an object for a document), and a new
// body set stored only whole: every changed body
// written to a ".part" file first, then all renamed into place together and
// the revision counted up. Any failure leaves the stored set, its revision
// and its validators as they were. The network, the signature check, the
// files and the clock come in through RemoteEnv (remote_win.cpp binds the
// real ones), so every decision here is tested without them.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/remote_config.h"
#include "bridge/remote_state.h"
#include "sys/ecdsa.h"
#include "sys/files.h"

namespace tovira {

// A remote body may have this many bytes; a longer one (declared or sent) is refused.
inline constexpr int64_t kRemoteMaxBytes = 1048576;
// Redirects followed for one URL: a published sheet needs one.
inline constexpr int kRemoteMostRedirects = 5;

// Why a request got no usable answer before any status was judged.
enum class FetchFault { None, Net, Timeout, Tls, TooBig };

struct RemoteRequest {
  std::string url;
  std::string ifNoneMatch, ifModifiedSince;  // sent when not empty
  int64_t maxBytes = kRemoteMaxBytes;
};

// One request's answer, redirects not followed: the fetch hands back a 3xx
// with its Location as it is.
struct RemoteResponse {
  FetchFault fault = FetchFault::None;
  std::string detail;  // the system's words for a fault, for the log
  uint32_t status = 0;
  std::string etag, lastModified, retryAfter, location;
  std::string body;  // read only for a 200
};

using RemoteFetchFn = std::function<RemoteResponse(const RemoteRequest&)>;
// True when signature (r, s) was made by key (X, Y) over SHA-256 of message.
using P256VerifyFn = std::function<bool(const P256Pair& key, std::string_view message, const P256Pair& signature)>;

struct RemoteEnv {
  std::string appDir;  // the bodies go to appDir\remote, where the page reads them
  RemoteFetchFn fetch;
  P256VerifyFn verify;
  FileOps files;
  std::function<int64_t()> wallMs;
};

struct PollOutcome {
  enum class Result { Unchanged, Stored, Failed };
  Result result = Result::Failed;
  std::string error;   // the code remotestate gives ("net", "http-404", ...); "" unless Failed
  std::string detail;  // the log's words: the host and what went wrong, never a path or query
  std::optional<int64_t> retryAfterMs;  // a 429's or 503's Retry-After
};

// The names below appDir of a source's files, one per URL, in URL order:
// "remote/tab0.csv" ... for a sheet, "remote/doc.json" for a JSON document.
std::vector<std::string> remoteFileNames(const RemoteConfig& config);

// Where a Location header sends a request for base: an absolute URL as it
// is, "//host..." on base's scheme, "/path" on base's origin, "?query" on
// base's path, anything else beside base's last path segment; nothing for an
// empty Location.
std::optional<std::string> resolveLocation(std::string_view base, std::string_view location);

// One URL through its redirects: a 200, or a 304 to a conditional request,
// with error ""; otherwise the failure's code and detail.
struct Fetched {
  std::string error, detail;
  std::optional<int64_t> retryAfterMs;
  RemoteResponse response;
  std::string url;  // the URL that answered
};
Fetched fetchFollowing(RemoteRequest request, const RemoteFetchFn& fetch, int64_t nowMs);

// One check of every URL of config (kind sheet or json). On success state's
// checked (and, when a new set was stored, changed, rev, files, kind and
// validators) move on and error is cleared; on failure only error and
// errorAt change. The caller keeps state.json.
PollOutcome pollRemote(const RemoteConfig& config, RemoteState& state, const RemoteEnv& env);

}  // namespace tovira
