// Turning the window into the kiosk browser for our page, and keeping it one:
// a view whose browser ends, or that the watchdog gives up on, is made anew
// in the same process with the same set-up.
#pragma once

#include "bridge/dispatch.h"
#include "sys/paths.h"
#include "webview/host_win.h"
#include "window/window_win.h"

namespace tovira {

enum class ViewSetup {
  Started,      // the view is on its way; the page and the watchdog follow from the message loop
  EmbedFailed,  // logged and shown to the user; the program ends with 0
};

// What the web view's life needs. Start-up makes the one instance and keeps
// it for the life of the process.
struct ViewContext {
  MainWindow& window;
  WebViewHost& host;
  const BridgeHost& bridge;
  AppPaths paths;
};

// Runs on the UI thread after the window exists, with the runtime present,
// before the message loop: asks for the environment and returns. The
// controller, the view, the page and the watchdog follow in the
// completions; a failed completion is tried again, not fatal.
ViewSetup setUpWebView(ViewContext& ctx);

}  // namespace tovira
