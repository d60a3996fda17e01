// The stand-in's objects, as the entry points and each other create them,
// and the events the control folder raises.
#pragma once

#include <memory>
#include <string>

#include "dispatcher.h"

namespace tovira::standin {

ComRef<ICoreWebView2Environment> newEnvironment(std::shared_ptr<Dispatcher> dispatcher, std::wstring userDataFolder);

// A controller with its web view, attached to the dispatcher's polling.
ComRef<ICoreWebView2Controller> newController(std::shared_ptr<Dispatcher> dispatcher,
                                              ComRef<ICoreWebView2Environment> environment, HWND parent);

ComRef<ICoreWebView2_3> newWebView(std::shared_ptr<Dispatcher> dispatcher,
                                   ComRef<ICoreWebView2Environment> environment);
// The Closed state, after the controller's Close or the browser process's
// exit: no more events or polling, handlers released, every later call
// refused. Closing twice is harmless.
void closeWebView(ICoreWebView2_3* webView);
bool webViewClosed(ICoreWebView2_3* webView);

ComRef<ICoreWebView2Settings6> newSettings();
bool settingOn(ICoreWebView2Settings6* settings, const char* property);

ComRef<ICoreWebView2WebMessageReceivedEventArgs> newWebMessageArgs(std::wstring source, std::wstring message,
                                                                   bool isString);
ComRef<ICoreWebView2PermissionRequestedEventArgs> newPermissionArgs(std::wstring uri, INT32 kind);
// Called once the handlers have returned: journals the state now, or when the
// last deferral taken completes.
void handlersDone(ICoreWebView2PermissionRequestedEventArgs* args);

void raiseWebMessage(ICoreWebView2_3* webView, const std::wstring& source, const std::wstring& message, bool isString);
void raisePermissionRequest(ICoreWebView2_3* webView, const std::wstring& uri, INT32 kind);
// The browser process's exit (kind 0) closes the view before the handlers hear of it.
void raiseProcessFailed(ICoreWebView2_3* webView, COREWEBVIEW2_PROCESS_FAILED_KIND kind);
ComRef<ICoreWebView2ProcessFailedEventArgs> newProcessFailedArgs(COREWEBVIEW2_PROCESS_FAILED_KIND kind);

// The window class of a parent, as the journal names it.
std::string windowName(HWND window);

}  // namespace tovira::standin
