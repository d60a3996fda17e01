// The program's HTTP(S) client over WinHTTP, for the time fallback (HEAD for
// the Date header), the page update and the runtime installer's downloads
// (GET, body streamed to the caller) and the connectivity probe.
//
// - Certificates are verified as WinHTTP does by default. The one exception
//   is the time query's: a PC whose clock is wrong (a dead CMOS battery)
//   sees every certificate outside its dates, and the Date header is how it
//   learns the right time, so that request alone may accept a certificate
//   whose only fault is its validity period. Page and runtime downloads never
//   do.
// - Redirects are followed as WinHTTP does by default (never HTTPS to HTTP),
//   unless the request leaves them to its caller, which then gets the 3xx
//   response with its Location header as it came.
// - The client's limit bounds the whole request: name resolution,
//   connection, TLS, redirects, the response headers and, for GET with a body
//   callback, the body. WinHTTP's own time-outs only bound each phase (a
//   server that trickles its headers a byte a second never trips them), so
//   the request runs on a worker thread and the caller stops waiting at the
//   deadline and cancels it by closing its handle. (Windows ends the blocked
//   call at once; Wine 8 lets it run on until the server stops, so there the
//   abandoned worker lingers, though the caller is never held up.)
// - The callbacks run on that worker thread. Whatever they (or the worker)
//   throw, a failed allocation above all, ends the request with an error,
//   never the program.
// - winhttp.dll is not a KnownDLL: it is loaded from System32 at first use,
//   never imported, so a planted copy beside the program is never picked up.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sys/error.h"

namespace tovira {

struct HttpResponse;

struct HttpRequest {
  std::string method = "GET";  // "GET" or "HEAD"
  std::string url;             // absolute http:// or https:// URL
  // Each piece of the body, in order; returning false stops the transfer and
  // fails the request. Left empty, the body is not read. Never called after
  // send() has returned.
  std::function<bool(std::string_view piece)> onBody;
  // The response's head, once it has arrived and before any of the body;
  // returning false leaves the body unread, which is no failure. Optional.
  // Never called after send() has returned.
  std::function<bool(const HttpResponse& head)> onHead = nullptr;
  // The time query's request only: SECURITY_FLAG_IGNORE_CERT_DATE_INVALID.
  bool acceptCertificateOutsideItsDates = false;
  // Off: a redirect is the response, for a caller that judges each hop.
  bool followRedirects = true;
  // Sent besides WinHTTP's own (a conditional request's validators), as
  // requestHeaderBlock writes them: a pair that could start a header of its
  // own is left out.
  std::vector<std::pair<std::string, std::string>> headers = {};
};

struct HttpResponse {
  uint32_t status = 0;  // any status counts as a response: 404 and 500 included
  std::string headers;  // the header block as received, status line first, CR LF between lines
  // Set only for a request that accepts it: the server's certificate was
  // outside its validity period on this PC's clock.
  bool certificateOutsideItsDates = false;
  // The first header of that name (case-insensitive), trimmed; "" when none.
  std::string header(std::string_view name) const;
};

struct HttpResult {
  MaybeError error;  // set when no response (or not the whole body) arrived in time
  HttpResponse response;
};

class HttpClient {
 public:
  explicit HttpClient(std::chrono::milliseconds requestLimit);
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Blocking, at most about requestLimit.
  HttpResult send(const HttpRequest& request);

 private:
  std::shared_ptr<void> session_;  // the WinHTTP session; a cancelled request may outlive the client
  std::chrono::milliseconds limit_;
};

}  // namespace tovira
