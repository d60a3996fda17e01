// download's fetch over the program's HTTPS client: one request whose limit
// covers the whole exchange; certificates verified and redirects followed as
// the client does for every request.
#include <charconv>
#include <chrono>

#include "sys/download_win.h"
#include "sys/http_win.h"
#include "sys/log_format.h"

namespace tovira {
namespace {

// A body that ends before the length its head announced was cut off on the
// way; some WinHTTP builds (Wine's among them) report such an end as a
// normal one, so the count is checked here.
MaybeError checkLength(const std::string& url, const HttpResponse& response, size_t got) {
  const std::string declared = response.header("Content-Length");
  uint64_t want = 0;
  const auto [end, ec] = std::from_chars(declared.data(), declared.data() + declared.size(), want);
  if (declared.empty() || ec != std::errc() || end != declared.data() + declared.size() || got >= want)
    return std::nullopt;
  return makeError(formatLog("GET %s: connection closed after %d of %d bytes",
                             {renderLogArg(url), renderLogArg(static_cast<uint64_t>(got)), renderLogArg(want)}));
}

}  // namespace

MaybeError download(const std::string& url, const std::string& path, int64_t minLen) {
  const FetchFn fetch = [](const std::string& u) {
    HttpClient client{std::chrono::milliseconds(kDownloadLimitMs)};
    Fetched out;
    HttpRequest req{"GET", u, {}};
    req.onBody = [&out](std::string_view piece) {
      out.body.append(piece);
      return true;
    };
    HttpResult r = client.send(req);
    out.error = std::move(r.error);
    out.status = r.response.status;
    if (!out.error && out.status == 200) out.error = checkLength(u, r.response, out.body.size());
    // The client hands every body to the callback; only a whole 200's is kept.
    if (out.error || out.status != 200) out.body.clear();
    return out;
  };
  return downloadWith(url, path, minLen, fetch, systemFileOps());
}

}  // namespace tovira
