#include "sys/http_win.h"

#include <windows.h>
#include <winhttp.h>

#include <exception>
#include <mutex>
#include <system_error>
#include <utility>
#include <vector>

#include "sys/deadline.h"
#include "sys/detached_thread.h"
#include "sys/dll_win.h"
#include "sys/handle_win.h"
#include "sys/http_headers.h"
#include "sys/winapi_win.h"

namespace tovira {
namespace {

// The functions of winhttp.dll the client calls, bound once at first use.
struct WinHttpApi {
  decltype(&::WinHttpOpen) open = nullptr;
  decltype(&::WinHttpConnect) connect = nullptr;
  decltype(&::WinHttpOpenRequest) openRequest = nullptr;
  decltype(&::WinHttpSetTimeouts) setTimeouts = nullptr;
  decltype(&::WinHttpSetOption) setOption = nullptr;
  decltype(&::WinHttpQueryOption) queryOption = nullptr;
  decltype(&::WinHttpSendRequest) sendRequest = nullptr;
  decltype(&::WinHttpReceiveResponse) receiveResponse = nullptr;
  decltype(&::WinHttpQueryHeaders) queryHeaders = nullptr;
  decltype(&::WinHttpReadData) readData = nullptr;
  decltype(&::WinHttpCrackUrl) crackUrl = nullptr;
  decltype(&::WinHttpCloseHandle) closeHandle = nullptr;
  bool loaded = false;
};

WinHttpApi loadWinHttp() {
  WinHttpApi api;
  // Kept for the life of the process; System32 only.
  const HMODULE m = systemDll(L"winhttp.dll");
  if (!m) return api;
  bool ok = true;
  bind(m, "WinHttpOpen", api.open, ok);
  bind(m, "WinHttpConnect", api.connect, ok);
  bind(m, "WinHttpOpenRequest", api.openRequest, ok);
  bind(m, "WinHttpSetTimeouts", api.setTimeouts, ok);
  bind(m, "WinHttpSetOption", api.setOption, ok);
  bind(m, "WinHttpQueryOption", api.queryOption, ok);
  bind(m, "WinHttpSendRequest", api.sendRequest, ok);
  bind(m, "WinHttpReceiveResponse", api.receiveResponse, ok);
  bind(m, "WinHttpQueryHeaders", api.queryHeaders, ok);
  bind(m, "WinHttpReadData", api.readData, ok);
  bind(m, "WinHttpCrackUrl", api.crackUrl, ok);
  bind(m, "WinHttpCloseHandle", api.closeHandle, ok);
  api.loaded = ok;
  return api;
}

const WinHttpApi& winhttp() {
  static const WinHttpApi api = loadWinHttp();
  return api;
}

struct InternetTraits {
  using type = HINTERNET;
  static HINTERNET none() { return nullptr; }
  static bool valid(HINTERNET h) { return h != nullptr; }
  static void close(HINTERNET h) { winhttp().closeHandle(h); }
};
using UniqueInternet = Owned<InternetTraits>;

constexpr wchar_t kUserAgent[] = L"Tovira/1.0";
constexpr size_t kReadPieceBytes = 64 * 1024;

Error httpError(const HttpRequest& req, DWORD code, std::string text = {}) {
  Error e = winError(code, req.method, req.url);
  if (!text.empty()) e.text = std::move(text);
  return e;
}

// One request's state shared by the caller and the worker that runs it. The
// caller may give up at the deadline; from then on the worker must not touch
// the caller's callback, and a blocking WinHTTP call it is inside is
// cancelled by closing the request handle (WinHTTP's documented way). The
// fields below the handoff are guarded by its lock.
struct Job {
  Handoff<HttpResult> handoff;
  bool inCall = false;          // the worker is inside a WinHTTP call on request
  HINTERNET request = nullptr;  // open while non-null; whoever closes it clears it
  HttpRequest req;
};

// Runs one WinHTTP call on the request handle unless the caller has given
// up; false when it has (before or during the call). ok and err are the
// call's result and its last-error code, read before the lock can touch it.
// The caller closes the handle only while inCall is set, so the worker never
// starts a call on a handle the caller has already closed, short of the
// instant between releasing the lock and entering the call.
template <class Call>
bool guarded(Job& job, BOOL& ok, DWORD& err, Call call) {
  HINTERNET h;
  {
    std::lock_guard<std::mutex> hold(job.handoff.lock());
    if (job.handoff.abandonedWhileLocked() || !job.request) return false;
    job.inCall = true;
    h = job.request;
  }
  ok = call(h);
  err = ok ? 0 : GetLastError();
  std::lock_guard<std::mutex> hold(job.handoff.lock());
  job.inCall = false;
  return !job.handoff.abandonedWhileLocked();
}

std::string queryRawHeaders(HINTERNET request) {
  const WinHttpApi& api = winhttp();
  DWORD bytes = 0;
  api.queryHeaders(request, WINHTTP_QUERY_RAW_HEADERS_CRLF, WINHTTP_HEADER_NAME_BY_INDEX, WINHTTP_NO_OUTPUT_BUFFER,
                   &bytes, WINHTTP_NO_HEADER_INDEX);
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || bytes == 0) return {};
  std::wstring block(bytes / sizeof(wchar_t) + 1, L'\0');
  if (!api.queryHeaders(request, WINHTTP_QUERY_RAW_HEADERS_CRLF, WINHTTP_HEADER_NAME_BY_INDEX, block.data(), &bytes,
                        WINHTTP_NO_HEADER_INDEX))
    return {};
  block.resize(bytes / sizeof(wchar_t));
  return narrow(block);
}

struct UrlParts {
  bool secure = false;
  std::wstring host, pathAndQuery;
  INTERNET_PORT port = 0;
};

bool crack(const std::string& url, UrlParts& out) {
  const std::wstring w = wide(url);
  URL_COMPONENTS c{};
  c.dwStructSize = sizeof c;
  c.dwHostNameLength = static_cast<DWORD>(-1);
  c.dwUrlPathLength = static_cast<DWORD>(-1);
  c.dwExtraInfoLength = static_cast<DWORD>(-1);
  c.dwSchemeLength = static_cast<DWORD>(-1);
  if (!winhttp().crackUrl(w.c_str(), static_cast<DWORD>(w.size()), 0, &c)) return false;
  if (c.nScheme != INTERNET_SCHEME_HTTP && c.nScheme != INTERNET_SCHEME_HTTPS) return false;
  out.secure = c.nScheme == INTERNET_SCHEME_HTTPS;
  out.host.assign(c.lpszHostName, c.dwHostNameLength);
  out.pathAndQuery.assign(c.lpszUrlPath, c.dwUrlPathLength);
  out.pathAndQuery.append(c.lpszExtraInfo, c.dwExtraInfoLength);
  if (out.pathAndQuery.empty()) out.pathAndQuery = L"/";
  out.port = c.nPort;
  return !out.host.empty();
}

DWORD remainingMs(Deadline deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  return left.count() > 0 ? static_cast<DWORD>(left.count()) : 1;
}

// Whether the server's certificate is outside its validity period on this
// PC's clock: the only fault acceptCertificateOutsideItsDates lets pass.
bool outsideItsDates(HINTERNET request) {
  WINHTTP_CERTIFICATE_INFO info{};
  DWORD size = sizeof info;
  if (!winhttp().queryOption(request, WINHTTP_OPTION_SECURITY_CERTIFICATE_STRUCT, &info, &size)) return false;
  for (LPWSTR text : {info.lpszSubjectInfo, info.lpszIssuerInfo, info.lpszProtocolName, info.lpszSignatureAlgName,
                      info.lpszEncryptionAlgName})
    if (text) LocalFree(text);
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  return CompareFileTime(&now, &info.ftStart) < 0 || CompareFileTime(&now, &info.ftExpiry) > 0;
}

// The worker's whole request. Returns the result to hand back; the caller
// reads it only if it was still waiting.
HttpResult runRequest(Job& job, HINTERNET session, Deadline deadline) {
  const WinHttpApi& api = winhttp();
  const HttpRequest& req = job.req;
  UrlParts url;
  if (!crack(req.url, url)) return {httpError(req, ERROR_WINHTTP_INVALID_URL, "not an http(s) URL"), {}};

  UniqueInternet connection(api.connect(session, url.host.c_str(), url.port, 0));
  if (!connection) return {httpError(req, GetLastError()), {}};
  HINTERNET request = api.openRequest(connection.get(), wide(req.method).c_str(), url.pathAndQuery.c_str(), nullptr,
                                      WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                      url.secure ? WINHTTP_FLAG_SECURE : 0);
  if (!request) return {httpError(req, GetLastError()), {}};
  {
    std::lock_guard<std::mutex> hold(job.handoff.lock());
    job.request = request;
  }
  // Each phase may use what is left of the whole; the deadline does the rest.
  const int phaseMs = static_cast<int>(remainingMs(deadline));
  api.setTimeouts(request, phaseMs, phaseMs, phaseMs, phaseMs);
  DWORD headersMs = static_cast<DWORD>(phaseMs);
  api.setOption(request, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &headersMs, sizeof headersMs);

  if (req.acceptCertificateOutsideItsDates && url.secure) {
    // The chain and the name are still verified; only the validity period
    // is left out, for this request alone.
    DWORD flags = SECURITY_FLAG_IGNORE_CERT_DATE_INVALID;
    api.setOption(request, WINHTTP_OPTION_SECURITY_FLAGS, &flags, sizeof flags);
  }

  if (!req.followRedirects) {
    // Both ways WinHTTP offers: Windows honours the policy, and the feature
    // flag stops the builds that look only at it.
    DWORD never = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
    api.setOption(request, WINHTTP_OPTION_REDIRECT_POLICY, &never, sizeof never);
    DWORD disable = WINHTTP_DISABLE_REDIRECTS;
    api.setOption(request, WINHTTP_OPTION_DISABLE_FEATURE, &disable, sizeof disable);
  }
  const std::wstring extra = wide(requestHeaderBlock(req.headers));

  BOOL ok = FALSE;
  DWORD err = 0;
  const Error cancelled = httpError(req, ERROR_WINHTTP_OPERATION_CANCELLED);
  if (!guarded(job, ok, err, [&](HINTERNET h) {
        return api.sendRequest(h, extra.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS : extra.c_str(),
                               static_cast<DWORD>(extra.size()), WINHTTP_NO_REQUEST_DATA, 0, 0, 0);
      }))
    return {cancelled, {}};
  if (!ok) return {httpError(req, err), {}};
  if (!guarded(job, ok, err, [&](HINTERNET h) { return api.receiveResponse(h, nullptr); })) return {cancelled, {}};
  if (!ok) return {httpError(req, err), {}};

  HttpResult result;
  DWORD status = 0, size = sizeof status;
  api.queryHeaders(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER, WINHTTP_HEADER_NAME_BY_INDEX,
                   &status, &size, WINHTTP_NO_HEADER_INDEX);
  result.response.status = status;
  result.response.headers = queryRawHeaders(request);
  if (req.acceptCertificateOutsideItsDates && url.secure)
    result.response.certificateOutsideItsDates = outsideItsDates(request);
  if (req.onHead) {
    std::lock_guard<std::mutex> hold(job.handoff.lock());
    if (job.handoff.abandonedWhileLocked()) return {cancelled, {}};
    if (!req.onHead(result.response)) return result;
  }
  if (!req.onBody) return result;

  std::vector<char> piece(kReadPieceBytes);
  for (;;) {
    DWORD got = 0;
    if (!guarded(job, ok, err, [&](HINTERNET h) { return api.readData(h, piece.data(), kReadPieceBytes, &got); }))
      return {cancelled, {}};
    if (!ok) return {httpError(req, err), {}};
    if (got == 0) return result;
    std::lock_guard<std::mutex> hold(job.handoff.lock());
    if (job.handoff.abandonedWhileLocked()) return {cancelled, {}};
    // Under the lock: the caller cannot give up (and leave) while its callback runs.
    if (!req.onBody(std::string_view(piece.data(), got)))
      return {httpError(req, ERROR_WINHTTP_OPERATION_CANCELLED, "stopped by the receiver"), {}};
  }
}

// An exception must not leave the worker: on a thread of its own it would
// end the program. Whatever went wrong becomes the request's error.
HttpResult runGuarded(Job& job, HINTERNET session, Deadline deadline) {
  try {
    return runRequest(job, session, deadline);
  } catch (...) {
  }
  try {
    return {httpError(job.req, ERROR_NOT_ENOUGH_MEMORY, "the request failed for want of memory"), {}};
  } catch (...) {
    return {};  // not even the words: the caller still gets an answer
  }
}

void worker(std::shared_ptr<Job> job, std::shared_ptr<void> session, Deadline deadline) {
  HttpResult result = runGuarded(*job, static_cast<HINTERNET>(session.get()), deadline);
  {
    std::lock_guard<std::mutex> hold(job->handoff.lock());
    if (job->request) winhttp().closeHandle(std::exchange(job->request, nullptr));
  }
  job->handoff.finish(std::move(result));
}

}  // namespace

std::string HttpResponse::header(std::string_view name) const { return headerValue(headers, name); }

HttpClient::HttpClient(std::chrono::milliseconds requestLimit) : limit_(requestLimit) {
  const WinHttpApi& api = winhttp();
  if (!api.loaded) return;
  // The system's proxy settings, as the browser would use them.
  HINTERNET s = api.open(kUserAgent, WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY, WINHTTP_NO_PROXY_NAME,
                         WINHTTP_NO_PROXY_BYPASS, 0);
  if (!s) s = api.open(kUserAgent, WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0);
  if (s) session_ = std::shared_ptr<void>(s, [](void* h) { winhttp().closeHandle(static_cast<HINTERNET>(h)); });
}

HttpClient::~HttpClient() = default;

HttpResult HttpClient::send(const HttpRequest& request) {
  if (!session_) {
    const DWORD code = winhttp().loaded ? DWORD{ERROR_WINHTTP_INTERNAL_ERROR} : DWORD{ERROR_MOD_NOT_FOUND};
    return {httpError(request, code, "no WinHTTP session"), {}};
  }
  const auto deadline = std::chrono::steady_clock::now() + limit_;
  std::shared_ptr<Job> job;
  try {
    job = std::make_shared<Job>();
    job->req = request;
    startDetached([job, session = session_, deadline] { worker(job, session, deadline); });
  } catch (const std::exception&) {
    return {httpError(request, ERROR_NOT_ENOUGH_MEMORY, "no memory or thread for the request"), {}};
  }
  // Past the deadline: cancel what the worker is blocked in, and leave it to
  // finish on its own; it owns everything it still touches.
  const auto cancel = [&job] {
    if (job->inCall && job->request) winhttp().closeHandle(std::exchange(job->request, nullptr));
  };
  if (std::optional<HttpResult> result = job->handoff.wait(deadline, cancel)) return std::move(*result);
  return {httpError(request, ERROR_WINHTTP_TIMEOUT,
                    "no complete response within " + std::to_string(limit_.count()) + " ms"),
          {}};
}

}  // namespace tovira
