// `download`: a URL fetched into a file that appears under its own name only
// once it is whole. The body goes to the ".part" file as it arrives, never
// whole into memory, and no body may pass its download's maximum. The
// decisions (status, lengths, the ".part" file and the swap) are made here,
// over a fetch and file steps passed in, so they are tested without a
// network; download_win.h does the fetch over WinHTTP.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "sys/error.h"
#include "sys/files.h"

namespace tovira {

// One download's limit for the whole exchange: connecting, redirects, the
// response head and the body.
inline constexpr int64_t kDownloadLimitMs = 300000;

// Where a fetch hands the response as it arrives. Both are called on the
// fetch's own thread while the fetch is running, never after it returned.
struct FetchSink {
  // The status and the length the head declares (-1 when it declares none),
  // once the head has arrived. False: the body is not wanted and not read.
  std::function<bool(uint32_t status, int64_t declaredLength)> head;
  // Each piece of the body, in order. False stops the transfer.
  std::function<bool(std::string_view piece)> body;
};

// One GET of url that feeds sink. The error is set when no response, or not
// the whole of a wanted body, arrived in time (a body the sink stopped too).
using FetchFn = std::function<MaybeError(const std::string& url, const FetchSink& sink)>;

// Fetches url and, when the status is 200 and the body has at least minLen
// and at most maxLen bytes, writes it to path + ".part" as it arrives,
// flushes it to the disk, deletes path and renames the ".part" file to path.
// Errors: the fetch's own, "http %d", "too large (over %d bytes)" (as soon as
// the head declares it or the body passes it), "GET <url>: connection closed
// after %d of %d bytes", "short file %d", or the write's or the rename's. Any
// failure before the last rename leaves an earlier file at path untouched
// and no ".part" file behind.
MaybeError downloadWith(const std::string& url, const std::string& path, int64_t minLen, int64_t maxLen,
                        const FetchFn& fetch, const FileOps& files);

}  // namespace tovira
