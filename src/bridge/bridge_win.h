// The bridge on Windows: replies go into the web view, and the commands reach
// the real clocks, the runtime, the display and the window.
#pragma once

#include <atomic>
#include <string>
#include <string_view>

#include "bridge/dispatch.h"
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
  // Set on the UI thread when an update is accepted, cleared by its worker
  // once the reply is queued: at most one update runs at a time.
  std::atomic<bool> updateBusy{false};
  // The one "time" query and the calls waiting for its answer.
  TimeQuery timeQuery{};
};

// Hands (id, value) to the page's window.__deskCb. Any thread: called off
// the UI thread it hands itself to the UI thread. Does nothing while there is
// no web view.
void jsReply(PageLink& link, std::string_view id, std::string_view value);

// The host the dispatcher runs commands against; link must outlive it.
BridgeHost makeBridgeHost(PageLink& link);

}  // namespace tovira
