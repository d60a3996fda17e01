// download over HTTPS with the program's client.
#pragma once

#include <cstdint>
#include <string>

#include "sys/download.h"

namespace tovira {

// downloadWith over one GET whose limit covers the whole exchange, into the
// real file system. Blocks; worker threads only.
// limitMs bounds the whole exchange.
MaybeError download(const std::string& url, const std::string& path, int64_t minLen, int64_t maxLen,
                    int64_t limitMs = kDownloadLimitMs);

}  // namespace tovira
