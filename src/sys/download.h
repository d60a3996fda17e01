// `download`: a URL fetched into a file that appears under its own name only
// once it is whole. The decisions (status, minimum length, the ".part" file
// and the swap) are made here, over a fetch and file steps passed in, so they
// are tested without a network; download_win.h does the fetch over WinHTTP.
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

// What a GET gave: an error when no response (or not the whole body) arrived
// in time; otherwise the status and, for status 200 only, the whole body.
struct Fetched {
  MaybeError error;
  uint32_t status = 0;
  std::string body;
};
using FetchFn = std::function<Fetched(const std::string& url)>;

// Fetches url and, when the status is 200 and the body has at least minLen
// bytes, writes it to path + ".part", deletes path and renames the ".part"
// file to path. Errors: the fetch's own, "http %d", "short file %d", or the
// write's or the rename's. Any failure before the last rename leaves an
// earlier file at path untouched.
MaybeError downloadWith(const std::string& url, const std::string& path, int64_t minLen, const FetchFn& fetch,
                        const FileOps& files);

}  // namespace tovira
