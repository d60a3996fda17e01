#include "bridge/remote_session.h"

#include "sys/log.h"
#include "sys/paths.h"

namespace tovira {
namespace {

std::string hosts(const RemoteConfig& c) {
  std::string out;
  for (const std::string& url : c.urls) {
    if (!out.empty()) out += ' ';
    out += urlHost(url);
  }
  return out;
}

}  // namespace

std::string remoteSourcePath(const std::string& installDir) { return joinPath(installDir, "remote\\source.json"); }
std::string remoteStatePath(const std::string& installDir) { return joinPath(installDir, "remote\\state.json"); }

void RemoteSession::load() {
  const FileOps& files = env_.remote.files;
  std::string text;
  if (!files.readWhole(remoteSourcePath(env_.installDir), text)) {
    RemoteConfigCheck check = parseRemoteConfig(text);
    if (check.config) source_ = std::move(check.config);
    else logf("remote source file unreadable (%s): no source until the page gives one", check.why);
  }
  if (!files.readWhole(remoteStatePath(env_.installDir), text)) state_ = readRemoteStateFile(text);
  if (!source_ && files.exists(remoteSourcePath(env_.installDir))) {
    state_.error = "config";
    state_.errorAt = env_.remote.wallMs();
  }
  for (const std::string& name : state_.files)
    if (!files.exists(joinPath(env_.remote.appDir, name))) state_.validators.clear();
}

bool RemoteSession::setSource(const RemoteConfig& c) {
  if (source_ && *source_ == c) return false;
  const bool sameFetch = source_ && source_->kind == c.kind && source_->urls == c.urls && source_->sig == c.sig &&
                         source_->keys == c.keys;
  source_ = c;
  createFolders(joinPath(env_.installDir, "remote"), env_.remote.files);
  if (MaybeError err = writeThrough(remoteSourcePath(env_.installDir) + ".tmp", remoteSourcePath(env_.installDir),
                                    remoteConfigJson(c), env_.remote.files))
    logf("remote source: %v", *err);
  if (c.kind == RemoteKind::Off) logf("remote source off");
  else logf("remote source %s: %s", kindName(c.kind), hosts(c));
  // Only the heartbeat changed: the checks go on as they were.
  if (sameFetch) return false;
  state_.validators.clear();
  state_.error.clear();
  failures_ = 0;
  loggedError_.clear();
  save();
  return true;
}

void RemoteSession::confirm(int64_t serial) {
  if (serial <= state_.floor) return;
  state_.floor = serial;
  save();
}

int64_t RemoteSession::poll() {
  const PollOutcome o = pollRemote(*source_, state_, env_.remote);
  save();
  if (o.result == PollOutcome::Result::Failed) {
    ++failures_;
    if (o.error != loggedError_) logf("remote check failed: %s (%s)", o.error, o.detail);
    loggedError_ = o.error;
    return delayAfterFailure(env_.timing, failures_, o.retryAfterMs);
  }
  if (o.result == PollOutcome::Result::Stored) logf("remote set %d stored from %s", state_.rev, hosts(*source_));
  else if (!loggedError_.empty()) logf("remote check succeeded again");
  failures_ = 0;
  loggedError_.clear();
  return delayAfterSuccess(env_.timing, env_.jitter ? env_.jitter() : 0.0);
}

void RemoteSession::save() {
  const std::string path = remoteStatePath(env_.installDir);
  createFolders(joinPath(env_.installDir, "remote"), env_.remote.files);
  if (MaybeError err = writeThrough(path + ".tmp", path, remoteStateFile(state_), env_.remote.files))
    logf("remote state: %v", *err);
}

}  // namespace tovira
