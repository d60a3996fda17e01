#include "bridge/remote_win.h"

#include <windows.h>
#include <winhttp.h>

#include <chrono>
#include <system_error>
#include <thread>

#include "sys/detached_thread.h"
#include "sys/dll_win.h"
#include "sys/http_headers.h"
#include "sys/http_win.h"

namespace tovira {
namespace {

// WinHTTP's codes for a TLS failure: the chain, the name, the dates, the
// revocation check or the handshake itself.
bool tlsFailure(uint32_t code) {
  switch (code) {
    case 12175:  // ERROR_WINHTTP_SECURE_FAILURE
    case 12157:  // ERROR_WINHTTP_SECURE_CHANNEL_ERROR
    case 12037:  // ERROR_WINHTTP_SECURE_CERT_DATE_INVALID
    case 12038:  // ERROR_WINHTTP_SECURE_CERT_CN_INVALID
    case 12044:  // ERROR_WINHTTP_CLIENT_AUTH_CERT_NEEDED
    case 12045:  // ERROR_WINHTTP_SECURE_INVALID_CA
    case 12057:  // ERROR_WINHTTP_SECURE_CERT_REV_FAILED
    case 12169:  // ERROR_WINHTTP_SECURE_INVALID_CERT
    case 12170:  // ERROR_WINHTTP_SECURE_CERT_REVOKED
    case 12179:  // ERROR_WINHTTP_SECURE_CERT_WRONG_USAGE
      return true;
    default:
      return false;
  }
}

constexpr std::chrono::seconds kNetworkSettle{5};

}  // namespace

RemoteResponse fetchRemote(const RemoteRequest& r) {
  HttpClient client{std::chrono::milliseconds(kRemoteRequestLimitMs)};
  HttpRequest req;
  req.url = r.url;
  req.followRedirects = false;
  if (!r.ifNoneMatch.empty()) req.headers.emplace_back("If-None-Match", r.ifNoneMatch);
  if (!r.ifModifiedSince.empty()) req.headers.emplace_back("If-Modified-Since", r.ifModifiedSince);
  RemoteResponse out;
  bool tooBig = false;
  int64_t declared = -1;
  req.onHead = [&](const HttpResponse& head) {
    if (head.status != 200) return false;
    declared = declaredLength(head.headers);
    // A body announced as too long is never read at all.
    tooBig = declared > r.maxBytes;
    return !tooBig;
  };
  req.onBody = [&](std::string_view piece) {
    if (static_cast<int64_t>(out.body.size() + piece.size()) > r.maxBytes) {
      tooBig = true;
      return false;
    }
    out.body.append(piece);
    return true;
  };
  const HttpResult got = client.send(req);
  if (tooBig) {
    out.fault = FetchFault::TooBig;
    out.detail = "body over " + std::to_string(r.maxBytes) + " bytes";
    return out;
  }
  if (got.error) {
    const uint32_t code = got.error->code;
    out.fault = code == ERROR_WINHTTP_TIMEOUT ? FetchFault::Timeout : tlsFailure(code) ? FetchFault::Tls : FetchFault::Net;
    out.detail = got.error->text;
    return out;
  }
  const HttpResponse& h = got.response;
  out.status = h.status;
  out.etag = h.header("ETag");
  out.lastModified = h.header("Last-Modified");
  out.retryAfter = h.header("Retry-After");
  out.location = h.header("Location");
  // Some WinHTTP builds (Wine's among them) end a body cut off on the way as
  // if it were whole: the head's length tells.
  if (h.status == 200 && declared >= 0 && static_cast<int64_t>(out.body.size()) < declared) {
    out.fault = FetchFault::Net;
    out.detail = "connection closed after " + std::to_string(out.body.size()) + " of " + std::to_string(declared) +
                 " bytes";
  }
  return out;
}

void watchNetworkChanges(std::function<void()> changed) {
  using NotifyAddrChangeFn = DWORD(WINAPI*)(PHANDLE, LPOVERLAPPED);
  const auto notify = exported<NotifyAddrChangeFn>(systemDll(L"iphlpapi.dll"), "NotifyAddrChange");
  if (!notify) return;
  try {
    // Without a handle the call blocks until the next change. A link that
    // comes up changes several addresses at once: one check for the burst.
    startDetached([notify, changed = std::move(changed)] {
      while (notify(nullptr, nullptr) == NO_ERROR) {
        std::this_thread::sleep_for(kNetworkSettle);
        changed();
      }
    });
  } catch (const std::system_error&) {
    // No thread: the backoff's next step checks all the same.
  }
}

bool sendPing(const std::string& url) {
  HttpClient client{std::chrono::milliseconds(kRemoteRequestLimitMs)};
  HttpRequest req;
  req.url = url;
  req.onHead = [](const HttpResponse&) { return false; };  // the answer's body says nothing wanted
  const HttpResult got = client.send(req);
  return !got.error && got.response.status >= 200 && got.response.status < 300;
}

}  // namespace tovira
