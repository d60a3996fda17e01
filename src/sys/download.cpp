#include "sys/download.h"

#include <optional>

#include "sys/log_format.h"

namespace tovira {
namespace {

// What the sink has seen of one response.
struct Received {
  uint32_t status = 0;
  int64_t declared = -1;
  int64_t bytes = 0;
  bool open = false;   // the ".part" file exists and file writes to it
  FileSink file;
  MaybeError stopped;  // why the sink stopped the transfer, in its own words
};

Error tooLarge(int64_t maxLen) { return makeError(formatLog("too large (over %d bytes)", {renderLogArg(maxLen)})); }

}  // namespace

MaybeError downloadWith(const std::string& url, const std::string& path, int64_t minLen, int64_t maxLen,
                        const FetchFn& fetch, const FileOps& files) {
  const std::string part = path + ".part";
  Received got;
  FetchSink sink;
  sink.head = [&](uint32_t status, int64_t declared) {
    got.status = status;
    got.declared = declared;
    // Only a whole, plain answer is a file: 206 is a piece, 304 refers to a
    // copy this program does not keep.
    if (status != 200) return false;
    if (declared > maxLen) {
      got.stopped = tooLarge(maxLen);
      return false;
    }
    if (MaybeError err = files.create(part, got.file)) {
      got.stopped = std::move(err);
      return false;
    }
    got.open = true;
    return true;
  };
  sink.body = [&](std::string_view piece) {
    if (static_cast<int64_t>(piece.size()) > maxLen - got.bytes) {
      got.stopped = tooLarge(maxLen);
      return false;
    }
    if (MaybeError err = got.file.append(piece)) {
      got.stopped = std::move(err);
      return false;
    }
    got.bytes += static_cast<int64_t>(piece.size());
    return true;
  };

  const MaybeError fetched = fetch(url, sink);
  // Nothing of a failed download stays: the ".part" file is closed and gone.
  const auto fail = [&](const Error& e) -> MaybeError {
    if (got.open) {
      got.file = FileSink{};
      files.removeFile(part);
    }
    return e;
  };
  // The sink's own reason first: the fetch then only reports that it was stopped.
  if (got.stopped) return fail(*got.stopped);
  if (fetched) return fail(*fetched);
  if (got.status != 200) return fail(makeError(formatLog("http %d", {renderLogArg(got.status)})));
  // Some WinHTTP builds (Wine's among them) report a body cut off on the way
  // as a normal end: the head's length tells.
  if (got.declared >= 0 && got.bytes < got.declared)
    return fail(makeError(formatLog("GET %s: connection closed after %d of %d bytes",
                                    {renderLogArg(url), renderLogArg(got.bytes), renderLogArg(got.declared)})));
  if (got.bytes < minLen) return fail(makeError(formatLog("short file %d", {renderLogArg(got.bytes)})));
  if (MaybeError err = got.file.finish()) return fail(*err);
  got.open = false;
  files.removeFile(path);
  return files.renameReplacing(part, path);
}

}  // namespace tovira
