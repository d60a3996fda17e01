// The bridge on Windows: replies go into the web view, and the commands reach
// the real clocks, the runtime, the display and the window.
#pragma once

#include <atomic>
#include <string>
#include <string_view>

#include "bridge/dispatch.h"
#include "bridge/remote_worker.h"
#include "bridge/time_query.h"
#include "webview/host_win.h"
#include "window/window_win.h"

namespace tovira {

// What the page's commands act on. Start-up makes the one instance and keeps
// it for the life of the process.
struct PageLink {
  MainWindow& window;
  WebViewHost& webView;
  std::string appDir;  // where a page update puts the new page
  std::string installDir;  // holds remote\source.json and remote\state.json
  // Set on the UI thread when an update is accepted, cleared by its worker
  // once the reply is queued: at most one update runs at a time.
  std::atomic<bool> updateBusy{false};
  // The one "time" query and the calls waiting for its answer.
  TimeQuery timeQuery{};
  // The one poller of the remote source (made by startRemote), and what it
  // last told the UI thread. UI thread only, the poller itself aside. The
  // poller is never freed: its thread waits on it until the process ends,
  // static destructors included.
  RemoteWorker* remote = nullptr;
  RemoteState remoteState{};
  std::string remotePing{};
  // Set while a heartbeat's GET runs: at most one at a time.
  std::atomic<bool> pingBusy{false};
};

// Hands (id, value) to the page's window.__deskCb. Any thread: called off
// the UI thread it hands itself to the UI thread. Does nothing while there is
// no web view.
void jsReply(PageLink& link, std::string_view id, std::string_view value);

// Starts the remote source's poller and the watch for network changes.
// Once, on the UI thread, after the window exists: the poller's news reach
// the UI thread through the window's queue.
void startRemote(PageLink& link);

// The host the dispatcher runs commands against; link must outlive it.
BridgeHost makeBridgeHost(PageLink& link);

}  // namespace tovira
