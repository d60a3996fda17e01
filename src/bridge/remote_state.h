// What the host knows of its remote source between polls and restarts
// (installDir\remote\state.json): when it last answered and last brought
// something new, the last failure, the revision of the body set beside the
// page and its files, the highest serial the page confirmed, and each URL's
// validators for the next conditional request. The page sees all but the
// validators ("remotestate").
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tovira {

// How a URL's last body is known again: the server's ETag and
// Last-Modified, and the SHA-256 of the body for a server that sends neither.
struct RemoteValidators {
  std::string etag, lastModified, sha256;
  bool operator==(const RemoteValidators&) const = default;
};

struct RemoteState {
  int64_t checked = 0;  // ms since 1970 of the last good check, 0 none
  int64_t changed = 0;  // ms of the last new body set stored, 0 none
  std::string error;    // the last check's failure code, "" after a good one
  int64_t errorAt = 0;  // ms of that failure
  int64_t rev = 0;      // one more for every body set stored
  std::string kind = "off";         // the kind of source the stored set came from
  std::vector<std::string> files;   // the stored set, below appDir ("remote/tab0.csv"), in URL order
  int64_t floor = 0;                // the highest serial the page has confirmed
  std::vector<RemoteValidators> validators;  // one per URL of the source, or none
  bool operator==(const RemoteState&) const = default;
};

// The file's text: every member, in name order.
std::string remoteStateFile(const RemoteState& state);

// The file read back; a missing member keeps its default, and a text that
// does not read (or validators that do not line up) gives the defaults for
// what it spoiled, so a damaged file costs at most one full download.
RemoteState readRemoteStateFile(std::string_view text);

// The "remotestate" reply: checked, changed, error, errorAt, files, floor,
// kind and rev, in name order.
std::string remoteStateReply(const RemoteState& state);

}  // namespace tovira
