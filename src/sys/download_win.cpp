// download's fetch over the program's HTTPS client: one request whose limit
// covers the whole exchange; certificates verified and redirects followed as
// the client does for every request. The body goes from the client's worker
// thread straight into the ".part" file, a piece at a time.
#include <chrono>

#include "sys/download_win.h"
#include "sys/http_headers.h"
#include "sys/http_win.h"

namespace tovira {

MaybeError download(const std::string& url, const std::string& path, int64_t minLen, int64_t maxLen,
                    int64_t limitMs) {
  const FetchFn fetch = [limitMs](const std::string& u, const FetchSink& sink) -> MaybeError {
    HttpClient client{std::chrono::milliseconds(limitMs)};
    HttpRequest req;
    req.url = u;
    req.onHead = [&sink](const HttpResponse& r) { return sink.head(r.status, declaredLength(r.headers)); };
    req.onBody = [&sink](std::string_view piece) { return sink.body(piece); };
    return client.send(req).error;
  };
  return downloadWith(url, path, minLen, maxLen, fetch, systemFileOps());
}

}  // namespace tovira
