// The program's one web view: environment, controller and view, created on
// the UI thread and touched there only. Start-up owns the one instance and
// hands it to whatever acts on the view.
#pragma once

#include <windows.h>

#include <string>

#include "webview/webview2_abi_win.h"

namespace tovira {

struct WebViewHost {
  ComRef<ICoreWebView2Environment> environment;
  ComRef<ICoreWebView2Controller> controller;
  ComRef<ICoreWebView2> view;
  bool ready = false;  // the controller and the view exist
};

// The bounds of the view; nothing until the controller exists.
void setViewBounds(WebViewHost& host, const RECT& bounds);
// Sends the view to the start page again.
void navigateStart(WebViewHost& host);
// Runs a script in the page, fire and forget.
void executeScript(WebViewHost& host, const std::string& script);

}  // namespace tovira
