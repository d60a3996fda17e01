// Turning the window into the kiosk browser for our page.
#pragma once

#include "bridge/dispatch.h"
#include "sys/paths.h"
#include "webview/host_win.h"
#include "window/window_win.h"

namespace tovira {

enum class ViewSetup {
  Started,      // the page is on its way and the watchdog is armed
  EmbedFailed,  // logged and shown to the user; the program ends with 0
  WindowGone,   // the window was destroyed while the view was being created
};

// Runs on the UI thread after the window exists, with the runtime present:
// creates the view in host, hands the page's messages to bridge and connects
// the window to the view. All three outlive the view.
ViewSetup setUpWebView(MainWindow& window, WebViewHost& host, const BridgeHost& bridge, const AppPaths& paths);

}  // namespace tovira
