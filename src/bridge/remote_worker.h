// The one thread that polls the remote source for the life of the process.
// The page's requests (a new source, a confirmed serial) and a change of the
// network reach it through a small mailbox and wake it; it runs the
// session's checks at their times and hands each new state to `publish`,
// which the shell passes on to the UI thread (onUI), so the UI thread
// never waits on the network or on the session's files.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "bridge/remote_session.h"

namespace tovira {

// What the UI thread is told: the state for "remotestate", and the
// heartbeat URL of the kept source ("" for none).
using RemotePublish = std::function<void(const RemoteState& state, const std::string& pingUrl)>;

class RemoteWorker {
 public:
  RemoteWorker(RemoteSessionEnv env, RemotePublish publish) : session_(std::move(env)), publish_(std::move(publish)) {}
  RemoteWorker(const RemoteWorker&) = delete;  // the thread holds this
  RemoteWorker& operator=(const RemoteWorker&) = delete;

  // The thread's body: loads the kept source and state, then checks and
  // waits for ever. Run it on a thread of its own.
  void run();
  // Any thread; each returns at once.
  void setSource(const RemoteConfig& config);
  void confirm(int64_t serial);
  void networkChanged();
  // Ends run() after the step it is in. The program never stops its
  // poller; a test must not leave the thread behind.
  void stop();

 private:
  std::mutex lock_;
  std::condition_variable wake_;
  std::optional<RemoteConfig> newSource_;
  int64_t newFloor_ = 0;
  bool networkChanged_ = false;
  bool stopped_ = false;
  RemoteSession session_;  // the thread's alone
  RemotePublish publish_;
};

}  // namespace tovira
