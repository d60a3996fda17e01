// The program's one web view: environment, controller and view, created on
// the UI thread and touched there only, with what its recovery remembers.
// Start-up owns the one instance and hands it to whatever acts on the view.
#pragma once

#include <windows.h>

#include <chrono>
#include <string>

#include "sys/backoff.h"
#include "webview/process_failure.h"
#include "webview/webview2_abi_win.h"

namespace tovira {

// A failed creation is tried again after 1 s, then 2, 4 ... up to a minute,
// for as long as it takes.
inline constexpr std::chrono::milliseconds kFirstRetryPause{1000};
inline constexpr std::chrono::milliseconds kLongestRetryPause{60000};

struct WebViewHost {
  ComRef<ICoreWebView2Environment> environment;
  ComRef<ICoreWebView2Controller> controller;
  ComRef<ICoreWebView2> view;
  bool ready = false;  // the controller and the view exist

  // Counts creations: a completion that belongs to an older one is dropped.
  unsigned generation = 0;
  bool started = false;  // the first set-up has finished; later ones are recoveries
  Backoff retries{kFirstRetryPause, kLongestRetryPause};
  FailureLog failures;
  HangWatch hang;
};

// The bounds of the view; nothing until the controller exists.
void setViewBounds(WebViewHost& host, const RECT& bounds);
// Sends the view to the start page again.
void navigateStart(WebViewHost& host);
// Loads the page that is shown again.
void reloadPage(WebViewHost& host);
// Runs a script in the page, fire and forget.
void executeScript(WebViewHost& host, const std::string& script);
// Closes the controller (the runtime then lets go of the window and the
// browser) and lets go of every object; the host is as before a creation.
void closeView(WebViewHost& host);

}  // namespace tovira
