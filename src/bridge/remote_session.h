// The host's side of a remote source over time, on one thread: the source
// the page gave (kept in installDir\remote\source.json), the state between
// checks (installDir\remote\state.json), the checks themselves and the pause
// before the next, and one log line for each change of state, never one for
// a check that found what the last one found.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "bridge/remote_config.h"
#include "bridge/remote_poll.h"
#include "bridge/remote_schedule.h"
#include "bridge/remote_state.h"

namespace tovira {

struct RemoteSessionEnv {
  std::string installDir;  // holds remote\source.json and remote\state.json
  RemoteEnv remote;
  PollTiming timing;
  std::function<double()> jitter;  // in [-1, 1]
};

class RemoteSession {
 public:
  explicit RemoteSession(RemoteSessionEnv env) : env_(std::move(env)) {}

  // Reads the kept source and state. A state whose files are no longer all
  // there forgets its validators, so the next check brings them again.
  void load();
  // The page's source: false when it is the one kept already. A new one is
  // kept, and the validators of the old one are forgotten (its stored set
  // and revision stay until the new source gives a set of its own).
  bool setSource(const RemoteConfig& config);
  // The page applied a set with this serial.
  void confirm(int64_t serial);
  // One check; the pause in ms before the next.
  int64_t poll();

  bool active() const { return source_ && source_->kind != RemoteKind::Off; }
  bool checkOnNetworkChange() const { return active() && tovira::checkOnNetworkChange(state_.error); }
  const RemoteState& state() const { return state_; }
  const std::optional<RemoteConfig>& source() const { return source_; }

 private:
  void save();
  RemoteSessionEnv env_;
  std::optional<RemoteConfig> source_;
  RemoteState state_;
  int64_t failures_ = 0;
  std::string loggedError_;  // the failure the log last named; "" once a check succeeded
};

// The source file and the state file of an install folder.
std::string remoteSourcePath(const std::string& installDir);
std::string remoteStatePath(const std::string& installDir);

}  // namespace tovira
