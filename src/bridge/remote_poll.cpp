#include "bridge/remote_poll.h"

#include "bridge/remote_envelope.h"
#include "bridge/remote_schedule.h"
#include "install/page_signature.h"
#include "sys/ascii.h"
#include "sys/log_format.h"
#include "sys/paths.h"
#include "sys/sha256.h"

namespace tovira {
namespace {

std::string_view faultCode(FetchFault f) {
  switch (f) {
    case FetchFault::Timeout: return "timeout";
    case FetchFault::Tls: return "tls";
    case FetchFault::TooBig: return "too-big";
    default: return "net";
  }
}

bool isRedirect(uint32_t status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// "scheme:" at the start, as RFC 3986 spells a scheme.
bool hasScheme(std::string_view s) {
  const size_t colon = s.find(':');
  if (colon == 0 || colon == std::string_view::npos) return false;
  for (size_t i = 0; i < colon; ++i) {
    const char c = asciiLower(s[i]);
    const bool ok = (c >= 'a' && c <= 'z') || (i > 0 && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'));
    if (!ok) return false;
  }
  return true;
}

Fetched failed(std::string error, std::string detail) {
  Fetched f;
  f.error = std::move(error);
  f.detail = std::move(detail);
  return f;
}

bool signedByAKey(const RemoteConfig& c, std::string_view message, std::string_view der, const P256VerifyFn& verify) {
  const std::optional<P256Pair> signature = signatureFromDer(der);
  if (!signature || !verify) return false;
  for (const std::string& hex : c.keys) {
    const std::optional<P256Pair> key = publicKeyFromHex(hex);
    if (key && verify(*key, message, *signature)) return true;
  }
  return false;
}

// One URL's part of a check: its new validators and, when its body is new,
// what is to be stored.
struct Piece {
  RemoteValidators validators;
  bool changed = false;
  std::string content;
};

// What a host answers with 200 when it means no (a sign-in page for a sheet
// no longer published, a CDN's error page) must never push the last good
// copy out: a sheet's CSV never begins with "<", a document always with "{".
bool plausibleBody(RemoteKind kind, std::string_view body) {
  if (body.substr(0, 3) == "\xEF\xBB\xBF") body.remove_prefix(3);
  const size_t first = body.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return kind == RemoteKind::Sheet;
  return kind == RemoteKind::Sheet ? body[first] != '<' : body[first] == '{';
}

PollOutcome failure(std::string error, std::string detail, std::optional<int64_t> retryAfter = std::nullopt) {
  PollOutcome o;
  o.result = PollOutcome::Result::Failed;
  o.error = std::move(error);
  o.detail = std::move(detail);
  o.retryAfterMs = retryAfter;
  return o;
}

// The changed files go in together: each ".part" replaces its file, the
// file it replaces kept as ".old" until all are in; should one rename fail,
// every file already replaced gets its old self back.
bool swapIn(const std::vector<std::string>& targets, const FileOps& files) {
  std::vector<bool> hadOld;
  for (size_t i = 0; i < targets.size(); ++i) {
    const std::string& t = targets[i];
    files.removeFile(t + ".old");
    hadOld.push_back(!files.renameReplacing(t, t + ".old"));
    if (files.renameReplacing(t + ".part", t)) {
      if (hadOld[i]) files.renameReplacing(t + ".old", t);
      for (size_t j = 0; j < i; ++j) {
        if (hadOld[j]) files.renameReplacing(targets[j] + ".old", targets[j]);
        else files.removeFile(targets[j]);
      }
      for (const std::string& u : targets) files.removeFile(u + ".part");
      return false;
    }
  }
  for (const std::string& t : targets) files.removeFile(t + ".old");
  return true;
}

}  // namespace

std::vector<std::string> remoteFileNames(const RemoteConfig& c) {
  std::vector<std::string> names;
  if (c.kind == RemoteKind::Json) return {"remote/doc.json"};
  for (size_t i = 0; i < c.urls.size(); ++i) names.push_back("remote/tab" + std::to_string(i) + ".csv");
  return names;
}

std::optional<std::string> resolveLocation(std::string_view base, std::string_view loc) {
  if (loc.empty()) return std::nullopt;
  if (hasScheme(loc)) return std::string(loc);
  const size_t schemeEnd = base.find("://");
  if (schemeEnd == std::string_view::npos) return std::nullopt;
  if (loc.substr(0, 2) == "//") return std::string(base.substr(0, schemeEnd + 1)) + std::string(loc);
  const size_t pathStart = base.find_first_of("/?", schemeEnd + 3);
  const std::string_view origin = base.substr(0, pathStart);
  if (loc.front() == '/') return std::string(origin) + std::string(loc);
  std::string_view path = pathStart == std::string_view::npos ? std::string_view("/") : base.substr(pathStart);
  path = path.substr(0, path.find('?'));
  if (path.empty()) path = "/";
  if (loc.front() == '?') return std::string(origin) + std::string(path) + std::string(loc);
  return std::string(origin) + std::string(path.substr(0, path.rfind('/') + 1)) + std::string(loc);
}

Fetched fetchFollowing(RemoteRequest req, const RemoteFetchFn& fetch, int64_t nowMs) {
  for (int hop = 0;; ++hop) {
    const std::string host = urlHost(req.url);
    RemoteResponse r = fetch(req);
    if (r.fault != FetchFault::None) return failed(std::string(faultCode(r.fault)), host + ": " + r.detail);
    if (isRedirect(r.status)) {
      if (hop == kRemoteMostRedirects)
        return failed("redirect", formatLog("%s: more than %d redirects", {host, renderLogArg(kRemoteMostRedirects)}));
      const std::optional<std::string> next = resolveLocation(req.url, r.location);
      // Never on to plain http, or to anything the source itself could not be.
      if (!next || !acceptableHttpsUrl(*next))
        return failed("redirect", formatLog("%s: redirect %d to a place that is not https", {host, renderLogArg(r.status)}));
      req.url = *next;
      continue;
    }
    const bool conditional = !req.ifNoneMatch.empty() || !req.ifModifiedSince.empty();
    if (r.status == 200 || (r.status == 304 && conditional)) {
      Fetched f;
      f.response = std::move(r);
      f.url = req.url;
      return f;
    }
    Fetched f = failed("http-" + std::to_string(r.status), formatLog("%s: http %d", {host, renderLogArg(r.status)}));
    if (r.status == 429 || r.status == 503) f.retryAfterMs = retryAfterMs(r.retryAfter, nowMs);
    return f;
  }
}

namespace {

// One URL's part of a check into p: its validators, and its content when the
// body is new and passes the checks; a failure otherwise.
std::optional<PollOutcome> checkOne(const RemoteConfig& c, size_t i, const RemoteValidators& old,
                                    const std::string& name, const RemoteEnv& env, int64_t now, Piece& p) {
  Fetched f = fetchFollowing({c.urls[i], old.etag, old.lastModified, kRemoteMaxBytes}, env.fetch, now);
  if (!f.error.empty()) return failure(f.error, f.detail, f.retryAfterMs);
  p.validators = old;
  if (!f.response.etag.empty()) p.validators.etag = f.response.etag;
  if (!f.response.lastModified.empty()) p.validators.lastModified = f.response.lastModified;
  if (f.response.status == 304) return std::nullopt;
  p.validators.sha256 = sha256Hex(f.response.body);
  if (p.validators.sha256 == old.sha256) return std::nullopt;
  p.content = std::move(f.response.body);
  const std::string host = urlHost(c.urls[i]);
  if (c.sig == RemoteSig::Embedded) {
    std::optional<RemoteEnvelope> envelope = readEnvelope(p.content);
    if (!envelope) return failure("envelope", host + ": not a signature envelope");
    if (!signedByAKey(c, envelope->payload, envelope->signature, env.verify))
      return failure("signature", host + ": not signed by a pinned key");
    p.content = std::move(envelope->payload);
  } else if (c.sig == RemoteSig::Detached) {
    Fetched sig = fetchFollowing({c.urls[i] + ".sig", {}, {}, kMaxSignatureBytes}, env.fetch, now);
    if (!sig.error.empty()) return failure(sig.error, sig.detail + " (signature)", sig.retryAfterMs);
    if (!signedByAKey(c, p.content, sig.response.body, env.verify))
      return failure("signature", host + ": not signed by a pinned key");
  }
  if (!plausibleBody(c.kind, p.content))
    return failure("content", host + (c.kind == RemoteKind::Sheet ? ": a web page, not CSV" : ": not a JSON object"));
  // The validators were forgotten (the source was set again), but the body
  // is the one stored: nothing new for the page, which would otherwise be
  // handed the serial it applied already as a new revision.
  std::string stored;
  p.changed = env.files.readWhole(joinPath(env.appDir, name), stored) || stored != p.content;
  return std::nullopt;
}

// Every changed piece written to its ".part" file, then all swapped in; the
// files written, or a failure with nothing of them left behind.
std::optional<PollOutcome> storeChanged(const std::vector<Piece>& pieces, const std::vector<std::string>& names,
                                        const RemoteEnv& env, std::vector<std::string>& targets) {
  for (size_t i = 0; i < pieces.size(); ++i) {
    if (!pieces[i].changed) continue;
    if (targets.empty()) createFolders(joinPath(env.appDir, "remote"), env.files);
    targets.push_back(joinPath(env.appDir, names[i]));
    if (MaybeError err = env.files.writeNew(targets.back() + ".part", pieces[i].content)) {
      for (const std::string& t : targets) env.files.removeFile(t + ".part");
      return failure("store", errorText(*err));
    }
  }
  if (!targets.empty() && !swapIn(targets, env.files))
    return failure("store", "the new files could not be renamed into place");
  return std::nullopt;
}

}  // namespace

PollOutcome pollRemote(const RemoteConfig& c, RemoteState& state, const RemoteEnv& env) {
  const int64_t now = env.wallMs();
  const auto fail = [&](PollOutcome o) {
    state.error = o.error;
    state.errorAt = now;
    return o;
  };
  if (c.kind == RemoteKind::Off || c.urls.empty()) return fail(failure("config", "no source to check"));
  const std::vector<std::string> names = remoteFileNames(c);
  const bool sameSource = state.validators.size() == c.urls.size();
  std::vector<Piece> pieces(c.urls.size());
  for (size_t i = 0; i < c.urls.size(); ++i)
    if (auto failed = checkOne(c, i, sameSource ? state.validators[i] : RemoteValidators{}, names[i], env, now, pieces[i]))
      return fail(std::move(*failed));
  std::vector<std::string> targets;
  if (auto failed = storeChanged(pieces, names, env, targets)) return fail(std::move(*failed));

  // A set of other files than the stored one (another kind of source whose
  // files happen to be there already) is a new set too.
  const bool newSet = !targets.empty() || state.files != names || state.kind != kindName(c.kind);
  if (newSet) {
    ++state.rev;
    state.changed = now;
    state.files = names;
    state.kind = std::string(kindName(c.kind));
  }
  state.validators.clear();
  for (const Piece& p : pieces) state.validators.push_back(p.validators);
  state.checked = now;
  state.error.clear();
  PollOutcome o;
  o.result = newSet ? PollOutcome::Result::Stored : PollOutcome::Result::Unchanged;
  return o;
}

}  // namespace tovira
