#include "sys/download.h"

#include "sys/log_format.h"

namespace tovira {

MaybeError downloadWith(const std::string& url, const std::string& path, int64_t minLen, const FetchFn& fetch,
                        const FileOps& files) {
  const Fetched got = fetch(url);
  if (got.error) return got.error;
  // Only a whole, plain answer is a file: 206 is a piece, 304 refers to a
  // copy this program does not keep.
  if (got.status != 200) return makeError(formatLog("http %d", {renderLogArg(static_cast<int64_t>(got.status))}));
  const int64_t size = static_cast<int64_t>(got.body.size());
  if (size < minLen) return makeError(formatLog("short file %d", {renderLogArg(size)}));
  return writeThrough(path + ".part", path, got.body, files);
}

}  // namespace tovira
