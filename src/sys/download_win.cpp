// download's fetch over the program's HTTPS client: one request whose limit
// covers the whole exchange; certificates verified and redirects followed as
// the client does for every request. The body goes from the client's worker
// thread straight into the ".part" file, a piece at a time.
#include <charconv>
#include <chrono>

#include "sys/download_win.h"
#include "sys/http_win.h"

namespace tovira {
namespace {

// The body's length as the head declares it; -1 when it does not (a chunked
// body) or the value is no plain number.
int64_t declaredLength(const HttpResponse& response) {
  const std::string text = response.header("Content-Length");
  int64_t n = -1;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || n < 0) return -1;
  return n;
}

}  // namespace

MaybeError download(const std::string& url, const std::string& path, int64_t minLen, int64_t maxLen,
                    int64_t limitMs) {
  const FetchFn fetch = [limitMs](const std::string& u, const FetchSink& sink) -> MaybeError {
    HttpClient client{std::chrono::milliseconds(limitMs)};
    HttpRequest req;
    req.url = u;
    req.onHead = [&sink](const HttpResponse& r) { return sink.head(r.status, declaredLength(r)); };
    req.onBody = [&sink](std::string_view piece) { return sink.body(piece); };
    return client.send(req).error;
  };
  return downloadWith(url, path, minLen, maxLen, fetch, systemFileOps());
}

}  // namespace tovira
